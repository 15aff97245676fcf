#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class QDialog;

namespace pellacorda {

// The result code of a dialog closed by its own close button.
inline constexpr int closedByItsButton = 2;

// Opens `dialog` (window-modal) and completes once it is gone: true when it was accepted, false
// when its close button closed it, none when it was dismissed otherwise (Escape, the window's
// close, or its parent going away). The dialog is deleted afterwards.
QCoro::Task<std::optional<bool>> awaitDialogOutcome(QDialog *dialog);

} // namespace pellacorda
