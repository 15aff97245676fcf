/*
 * Swaps a push button's label and icon for a turning arc while work is under way. setBusy disables
 * the button, saves the icon and starts a timer; each tick advances the angle and requests a
 * repaint, and paintEvent draws the arc over the normal button. Labels set in either state are
 * remembered and shown when that state applies.
 */
#include "core/widgets/busy_button.h"

#include <QPainter>
#include <QTimerEvent>

namespace pellacorda {

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_label(text)
{
}

void BusyButton::setLabel(const QString &text)
{
    m_label = text;
    if (!m_busy)
        setText(text);
}

void BusyButton::setBusyLabel(const QString &text)
{
    m_busyLabel = text;
    if (m_busy)
        setText(text);
}

void BusyButton::setBusy(bool busy)
{
    // Without this check, a second setBusy(true) would overwrite the saved icon with the empty one
    // and lose the first timer's id.
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? m_busyLabel : m_label);
    // The arc stands where the icon was.
    if (busy) {
        m_idleIcon = icon();
        setIcon(QIcon());
        m_timer = startTimer(16);
    } else {
        setIcon(m_idleIcon);
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void BusyButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QPushButton::timerEvent(event);
    // Eight degrees per 16 ms tick makes a full turn in 45 ticks, about 0.7 seconds.
    m_angle = (m_angle + 8) % 360;
    update();
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = m_busyLabel.isEmpty() ? 18 : 14;
    const int gap = 8;
    // Centred alone, or left of the centred label.
    const qreal left =
        m_busyLabel.isEmpty()
            ? (width() - side) / 2.0
            : (width() - fontMetrics().horizontalAdvance(m_busyLabel)) / 2.0 - side - gap;
    const QRectF arc(left, (height() - side) / 2.0, side, side);
    QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawArc counts in sixteenths of a degree, counterclockwise. The negated start turns the arc
    // clockwise, and the 270 degree span leaves a quarter open so the motion shows.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

} // namespace pellacorda
