/*
 * Draws a checkable button as a sliding switch; the base class handles clicks, focus and the
 * checked state, and paintEvent only reads them.
 */
#include "core/widgets/toggle_switch.h"

#include "core/theme/application_theme.h"

#include <QPainter>

namespace pellacorda {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {44, 24};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ApplicationTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // At the hinted 44 by 24 the track is 42 by 18 with radius 9, so its ends are half circles.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? theme.colors.primary : theme.colors.outline;
    if (!isChecked())
        fill.setAlphaF(0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // At 44 by 24 the thumb is 20 wide and starts at x = 2 when off and at 44 - 20 - 2 = 22 when
    // on, which leaves the same gap at either end.
    const qreal thumb = height() - 4;
    const qreal x = isChecked() ? width() - thumb - 2 : 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(QRectF(x, 2, thumb, thumb));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme.colors.primary, 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 2,
                                radius + 2);
    }
}

} // namespace pellacorda
