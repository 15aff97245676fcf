/*
 * Locates the application library under the data folder, loads it and looks up its entry symbol.
 * The checks in load run from folder to file to library to symbol, so the reason stored is the
 * first thing that went wrong. The entrypoint stays null until load succeeds and must not be
 * called before.
 */
#include "host/application_loader.h"

#include <QDir>
#include <QFileInfo>

namespace pellacorda::host {

ApplicationLoader::ApplicationLoader(const QString &programFolder)
    : m_dataFolder(QDir(programFolder).filePath(QStringLiteral("data")))
{
}

QString ApplicationLoader::libraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("app.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libapp.dylib");
#else
    return QStringLiteral("libapp.so");
#endif
}

bool ApplicationLoader::load()
{
    if (!QFileInfo(m_dataFolder).isDir()) {
        m_failureReason =
            QStringLiteral("A pasta \"data\" não foi encontrada ao lado do programa (%1).")
                .arg(QDir::toNativeSeparators(m_dataFolder));
        return false;
    }
    const QString libraryPath = QDir(m_dataFolder).filePath(libraryFileName());
    if (!QFileInfo::exists(libraryPath)) {
        m_failureReason = QStringLiteral("O arquivo %1 não foi encontrado na pasta \"data\".")
                              .arg(libraryFileName());
        return false;
    }
    m_library.setFileName(libraryPath);
    if (!m_library.load()) {
        m_failureReason = QStringLiteral("Não foi possível carregar %1: %2")
                              .arg(libraryFileName(), m_library.errorString());
        return false;
    }
    // The cast cannot check the signature: the library has to export the symbol unmangled, with
    // exactly the type AppEntrypoint. A missing symbol resolves to null.
    m_entrypoint =
        reinterpret_cast<engine::AppEntrypoint>(m_library.resolve(engine::appEntrypointSymbol));
    if (!m_entrypoint) {
        m_failureReason =
            QStringLiteral("O arquivo %1 não contém o ponto de entrada do aplicativo.")
                .arg(libraryFileName());
        return false;
    }
    return true;
}

} // namespace pellacorda::host
