/*
 * Opens a dialog and suspends until it is destroyed, so one that goes away with its parent still
 * completes the wait, without an outcome.
 */
#include "core/widgets/dialog_outcome.h"

#include "core/utils/destroyed_awaiter.h"
#include "core/widgets/outside_click_barrier.h"

#include <QDialog>

#include <memory>

namespace pellacorda {

QCoro::Task<std::optional<bool>> awaitDialogOutcome(QDialog *dialog, OutsideClick outside)
{
    // Shared with the handler below; stays empty for other result codes.
    auto outcome = std::make_shared<std::optional<bool>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, outcome](int result) {
        if (result == QDialog::Accepted)
            *outcome = true;
        else if (result == closedByItsButton)
            *outcome = false;
        // This deletion lets the wait below end.
        dialog->deleteLater();
    });
    if (outside == OutsideClick::dismisses)
        showClosingOnOutsideClick(dialog);
    else
        dialog->open();
    co_await untilDestroyed(dialog);
    co_return *outcome;
}

} // namespace pellacorda
