#include "core/widgets/dialog_outcome.h"

#include "core/utils/destroyed_awaiter.h"

#include <QDialog>

#include <memory>

namespace pellacorda {

QCoro::Task<std::optional<bool>> awaitDialogOutcome(QDialog *dialog)
{
    auto outcome = std::make_shared<std::optional<bool>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, outcome](int result) {
        if (result == QDialog::Accepted)
            *outcome = true;
        else if (result == closedByItsButton)
            *outcome = false;
        dialog->deleteLater();
    });
    dialog->open();
    co_await untilDestroyed(dialog);
    co_return *outcome;
}

} // namespace pellacorda
