/*
 * Hands a PDF's path to the desktop and throws if the launch fails. Success means only that the
 * launch was accepted, not that a viewer has shown the document.
 */
#include "features/printer/infrastructure/desktop_pdf_viewer.h"

#include "core/domain/errors.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace pellacorda {

void DesktopPdfViewer::open(const QString &path)
{
#ifdef Q_OS_WIN
    const bool started =
        QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
    const bool started = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
    if (!started)
        throw StateError(QStringLiteral("Não foi possível abrir o PDF: %1").arg(path));
}

} // namespace pellacorda
