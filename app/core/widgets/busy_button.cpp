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

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    if (busy) {
        m_timer = startTimer(16);
    } else {
        killTimer(m_timer);
        m_timer = 0;
    }
    update();
}

void BusyButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QPushButton::timerEvent(event);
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
    const int side = 18;
    const QRectF arc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(palette().color(QPalette::Disabled, QPalette::ButtonText), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

} // namespace pellacorda
