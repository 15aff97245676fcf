#pragma once

#include "core/widgets/dialog_outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class QWidget;

namespace pellacorda {

enum class ConfirmationSign { none, warning, question, exit };

// One button of a question. The focused one takes Enter; an answering one closes with yes.
struct ConfirmationButton
{
    QString text;
    QString key{};
    bool answersYes = false;
    bool focused = false;
};

struct Confirmation
{
    QString title;
    QString text;
    ConfirmationSign sign = ConfirmationSign::none;
    QList<ConfirmationButton> buttons;
    QString key{}; // the dialog's own identifier
    OutsideClick outsideClick = OutsideClick::ignored; // dismissing answers no
};

// Asks over `parent`'s whole window and completes once the dialog is gone: true only when a
// button that answers yes was pressed; Escape, the window's close, a click outside where the
// question allows it, or the parent going away answer no.
QCoro::Task<bool> askConfirmation(QWidget *parent, Confirmation question);

} // namespace pellacorda
