/*
 * Draws the value axis and the tooltip box on a painter the calling chart has opened, and supplies
 * colours read from the current theme at each call, so a repaint picks up a changed theme. The
 * caller chooses the frame, the scale top and the tooltip's left edge; nothing is remembered
 * between calls.
 */
#include "features/dashboard/ui/chart_painting.h"

#include "core/theme/application_theme.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pellacorda::ChartPainting {

QColor gridColor()
{
    return ApplicationTheme::current().colors.outline;
}

QColor axisLabelColor()
{
    return ApplicationTheme::current().textMuted;
}

QColor cardBackground()
{
    return ApplicationTheme::current().card.background;
}

// Leaves its font and pen set on the painter, so a caller must set its own before drawing on. With
// a bottom of 202, a height of 186 and a scale top of 500, the lines stand at 202, 140, 78 and 16
// for 0, 167, 333 and 500.
void paintValueAxis(QPainter &painter,
                    const ChartGeometry::PlotFrame &frame,
                    double scaleTop,
                    const QString &currencyCode,
                    qreal labelWidth)
{
    QColor grid = gridColor();
    grid.setAlphaF(0.7);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (int i = 0; i <= 3; ++i) {
        const qreal y = frame.bottom() - i / 3.0 * frame.height;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(frame.left, y), QPointF(frame.left + frame.width, y));
        const QString label =
            metrics.elidedText(DashboardFormatters::compactMoney(currencyCode, i / 3.0 * scaleTop),
                               Qt::ElideRight, labelWidth);
        // Measured after eliding, so the text's box ends 8 pixels left of the plot whatever its
        // length.
        const qreal width = metrics.horizontalAdvance(label);
        painter.setPen(axisLabelColor());
        painter.drawText(
            QRectF(frame.left - width - 8, y - metrics.height() / 2, width, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void paintTooltip(QPainter &painter, qreal left, const QStringList &lines)
{
    // tooltipLeft counts on this width when it centres the box and keeps it inside the canvas;
    // change both together.
    constexpr qreal width = 152;
    QFont font = painter.font();
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height() + 2;
    const QRectF box(left, 4, width, 16 + lineHeight * lines.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x11, 0x18, 0x27, 235));
    painter.drawRoundedRect(box, 8, 8);
    for (int i = 0; i < lines.size(); ++i) {
        QFont lineFont = font;
        // Style goes by position: the second line is bold and the last is gold, so callers must
        // keep the order of the lines.
        lineFont.setBold(i == 1);
        painter.setFont(lineFont);
        painter.setPen(i == lines.size() - 1 ? gold : QColor(Qt::white));
        painter.drawText(
            QRectF(box.left() + 10, box.top() + 8 + i * lineHeight, width - 20, lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(lines[i], Qt::ElideRight, width - 20));
    }
    painter.restore();
}

} // namespace pellacorda::ChartPainting
