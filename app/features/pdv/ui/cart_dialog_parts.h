#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

// The pieces the cart panel's small dialogs share: the layout under a title, a label over a field,
// a red message line hidden while empty, and the row of "Cancelar" and the confirming button.
QVBoxLayout *cartDialogLayout(QDialog *dialog, const QString &key, const QString &title);
QLabel *cartFieldLabel(const QString &text, QDialog *dialog);
QLabel *cartMessageLine(const QString &key, QDialog *dialog);
void showCartMessage(QLabel *line, const QString &text);
// Adds the buttons to `layout`; "Cancelar" closes the dialog answering nothing.
QPushButton *addCartDialogButtons(QBoxLayout *layout, const QString &confirmText, QDialog *dialog);

} // namespace pellacorda
