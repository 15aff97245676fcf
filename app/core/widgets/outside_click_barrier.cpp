/*
 * Closes a dialog when another window of the program is pressed, by laying an undrawn child widget
 * over each suitable visible window. The barriers are made before the dialog is shown, reject it
 * on a press, and are deleted once it finishes or is destroyed.
 */
#include "core/widgets/outside_click_barrier.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace pellacorda {
namespace {

// Covers one window for one dialog and closes the dialog when pressed.
class OutsideClickBarrier : public QWidget
{
public:
    OutsideClickBarrier(QDialog *dialog, QWidget *window) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("outside_click_barrier"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A child added later would stack above the barrier and take clicks, so the barrier goes
        // back on top.
        if (watched == parent() && event->type() == QEvent::ChildAdded)
            raise();
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_dialog)
            m_dialog->reject();
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

void showClosingOnOutsideClick(QDialog *dialog)
{
    // A modal dialog would block input to the other windows, and their barriers would never
    // receive the press.
    dialog->setWindowModality(Qt::NonModal);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == dialog || !window->isVisible() ||
            (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
            continue;
        auto *barrier = new OutsideClickBarrier(dialog, window);
        QObject::connect(dialog, &QDialog::finished, barrier, &QObject::deleteLater);
        // Covers a dialog deleted without having finished.
        QObject::connect(dialog, &QObject::destroyed, barrier, &QObject::deleteLater);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pellacorda
