#pragma once

class QDialog;

namespace pellacorda {

// Shows `dialog` so that a press of the mouse anywhere outside it closes it (rejected): an
// invisible barrier stands over every other window of the program while it is shown, so what
// lies behind takes no click meanwhile. The dialog itself is not modal for that reason; dialogs
// opened from it still block it and the barriers in their turn.
void showClosingOnOutsideClick(QDialog *dialog);

} // namespace pellacorda
