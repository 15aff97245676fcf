#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

class QDialog;

namespace pellacorda {

// The result code of a dialog closed by its own close button.
inline constexpr int closedByItsButton = 2;

// Whether a press of the mouse outside a dialog dismisses it, as a cancel.
enum class OutsideClick { ignored, dismisses };

// Opens `dialog` (window-modal) and completes once it is gone: true when it was accepted, false
// when its close button closed it, none when it was dismissed otherwise (Escape, the window's
// close, a click outside when `outside` says so, or its parent going away). The dialog is deleted
// afterwards.
QCoro::Task<std::optional<bool>> awaitDialogOutcome(QDialog *dialog,
                                                    OutsideClick outside = OutsideClick::ignored);

} // namespace pellacorda
