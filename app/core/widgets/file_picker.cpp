#include "core/widgets/file_picker.h"

#include "core/utils/destroyed_awaiter.h"

#include <QFileDialog>
#include <QPointer>

namespace pellacorda {

QCoro::Task<std::optional<QString>> DesktopFilePicker::pickFile(QWidget *parent, QString filter)
{
    QPointer<QWidget> owner(parent);
    auto *dialog = new QFileDialog(parent, QString(), QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    std::optional<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString &path) { chosen = path; });
    // Waiting for the dialog to be gone, not for its answer: it also goes with its parent.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    co_await untilDestroyed(dialog);
    if (!owner || !chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

} // namespace pellacorda
