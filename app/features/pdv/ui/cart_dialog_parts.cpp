/*
 * Builds the shared parts of small dialogs as children of the dialog, so Qt deletes them with it.
 * `cartDialogLayout()` installs the main layout and returns it for the caller to add the other
 * parts in order from top to bottom. The caller keeps the message line and later drives it through
 * `showCartMessage()`.
 */
#include "features/pdv/ui/cart_dialog_parts.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/dialog_outcome.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

QVBoxLayout *cartDialogLayout(QDialog *dialog, const QString &key, const QString &title)
{
    dialog->setObjectName(key);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(380);
    // Given the dialog as parent, the layout becomes its main one; a widget takes just one, so
    // this is called once per dialog.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto *heading = new QLabel(title, dialog);
    setTextRole(heading, TextRole::titleLarge);
    layout->addWidget(heading);
    return layout;
}

QLabel *cartFieldLabel(const QString &text, QDialog *dialog)
{
    auto *label = new QLabel(text, dialog);
    setThemeRole(label, ThemeRole::fieldLabel);
    return label;
}

QLabel *cartMessageLine(const QString &key, QDialog *dialog)
{
    auto *line = new QLabel(dialog);
    line->setObjectName(key);
    line->setWordWrap(true);
    setThemeRole(line, ThemeRole::errorText);
    line->hide();
    return line;
}

void showCartMessage(QLabel *line, const QString &text)
{
    line->setText(text);
    // A hidden label takes no room in the layout, so clearing the text also closes the gap.
    line->setVisible(!text.isEmpty());
}

QPushButton *addCartDialogButtons(QBoxLayout *layout, const QString &confirmText, QDialog *dialog)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
    // Push buttons in a QDialog are auto-default, and Return in a field could otherwise click this
    // one.
    cancel->setAutoDefault(false);
    setButtonKind(cancel, ButtonKind::outlined);
    QObject::connect(cancel, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(closedByItsButton); });
    row->addWidget(cancel);
    auto *confirm = new QPushButton(confirmText, dialog);
    confirm->setAutoDefault(false);
    setButtonKind(confirm, ButtonKind::filled);
    row->addWidget(confirm);
    layout->addLayout(row);
    // Returned without a connection or an object name; the caller sets both.
    return confirm;
}

} // namespace pellacorda
