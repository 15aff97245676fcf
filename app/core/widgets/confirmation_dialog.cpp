/*
 * Turns a question into a dialog and the way it was closed into a bool. askConfirmation has the
 * widgets built, hands the dialog to awaitDialogOutcome, which opens it and waits until it is
 * gone, and counts a missing outcome as no. The buttons only close the dialog with a result code,
 * accepted for yes and closedByItsButton for no, and that code is what the waiting side reads.
 */
#include "core/widgets/confirmation_dialog.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/dialog_outcome.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// The SP_CustomBase result means no icon; buildDialog leaves the sign out for none, so it does not
// load it.
QStyle::StandardPixmap pixmapOf(ConfirmationSign sign)
{
    switch (sign) {
    case ConfirmationSign::warning:
        return QStyle::SP_MessageBoxWarning;
    case ConfirmationSign::question:
        return QStyle::SP_MessageBoxQuestion;
    case ConfirmationSign::exit:
        return QStyle::SP_DialogCloseButton;
    case ConfirmationSign::none:
        break;
    }
    return QStyle::SP_CustomBase;
}

QDialog *buildDialog(QWidget *parent, const Confirmation &question)
{
    // The top-level window owns the dialog, so destroying that window also ends the question.
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(question.key);
    dialog->setWindowTitle(question.title);
    dialog->setMinimumWidth(380);
    dialog->setMaximumWidth(520);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (question.sign != ConfirmationSign::none) {
        auto *sign = new QLabel(dialog);
        sign->setObjectName(QStringLiteral("confirmation_sign"));
        sign->setPixmap(dialog->style()->standardIcon(pixmapOf(question.sign)).pixmap(28, 28));
        titleRow->addWidget(sign);
    }
    auto *title = new QLabel(question.title, dialog);
    title->setObjectName(QStringLiteral("confirmation_title"));
    setTextRole(title, TextRole::titleLarge);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *text = new QLabel(question.text, dialog);
    text->setObjectName(QStringLiteral("confirmation_text"));
    text->setWordWrap(true);
    setTextRole(text, TextRole::bodyMedium);
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *focused = nullptr;
    for (const ConfirmationButton &answer : question.buttons) {
        auto *button = new QPushButton(answer.text, dialog);
        button->setObjectName(answer.key);
        // Buttons in a dialog are auto-default unless told otherwise, and would take Enter
        // whenever they had the focus; with this off, Enter goes to the default button chosen
        // below.
        button->setAutoDefault(false);
        setButtonKind(button, answer.answersYes ? ButtonKind::filled : ButtonKind::outlined);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, yes = answer.answersYes] {
            if (yes)
                dialog->accept();
            else
                dialog->done(closedByItsButton);
        });
        if (answer.focused)
            focused = button;
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // If several buttons are marked focused the last one wins; with none marked, no default is set
    // here.
    if (focused) {
        focused->setDefault(true);
        focused->setFocus();
    }
    return dialog;
}

} // namespace

QCoro::Task<bool> askConfirmation(QWidget *parent, Confirmation question)
{
    QCoro::Task<std::optional<bool>> shown =
        awaitDialogOutcome(buildDialog(parent, question), question.outsideClick);
    co_return (co_await std::move(shown)).value_or(false);
}

} // namespace pellacorda
