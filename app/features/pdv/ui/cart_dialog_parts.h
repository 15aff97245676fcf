#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;

namespace pellacorda {

// The pieces the cart panel's small dialogs share: a title, a label over a field, a red message
// line hidden while empty, and the row of "Cancelar" and the confirming button.
QLabel *cartDialogTitle(const QString &text, QDialog *dialog);
QLabel *cartFieldLabel(const QString &text, QDialog *dialog);
QLabel *cartMessageLine(const QString &key, QDialog *dialog);
void showCartMessage(QLabel *line, const QString &text);
// Adds the buttons to `layout`; "Cancelar" closes the dialog answering nothing.
QPushButton *addCartDialogButtons(QBoxLayout *layout, const QString &confirmText, QDialog *dialog);

} // namespace pellacorda
