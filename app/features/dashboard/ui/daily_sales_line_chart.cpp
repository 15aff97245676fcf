/*
 * Shows one month's sales per day as a card that switches between a painted canvas and an
 * empty-state message. The card's setData writes the heading, hands the points to the canvas and
 * then picks the page of the stack. The canvas keeps the points and an inspected index; inspect
 * and clearInspection change that index and ask for a repaint, and paintEvent derives all
 * positions afresh from the points and the current size.
 */
#include "features/dashboard/ui/daily_sales_line_chart.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "features/dashboard/ui/chart_painting.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

#include <algorithm>

namespace pellacorda {

using namespace ChartGeometry;
using namespace ChartPainting;

DailySalesCanvas::DailySalesCanvas(QWidget *parent) : InspectableCanvas(parent)
{
    setObjectName(QStringLiteral("daily_sales_canvas"));
    // The same fixed height as DashboardEmptyState, so both pages of the card's stack are equally
    // tall.
    setFixedHeight(230);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

// The inspected index is kept across new points; hoveredIndex filters it if the new list is
// shorter.
void DailySalesCanvas::setPoints(const QList<DailySalesPoint> &points,
                                 const QString &currencyCode,
                                 const QString &localeCode)
{
    m_points = points;
    m_currencyCode = currencyCode;
    m_localeCode = localeCode;
    update();
}

// After a change from 31 to 28 points, a stored index of 30 reads as none, so paintEvent can index
// the points with the result unchecked.
std::optional<int> DailySalesCanvas::hoveredIndex() const
{
    if (m_hoveredIndex && *m_hoveredIndex < m_points.size())
        return m_hoveredIndex;
    return std::nullopt;
}

void DailySalesCanvas::inspect(QPointF position)
{
    const auto index = dailyHoverIndex(position.x(), width(), int(m_points.size()));
    // Without points there is no index and the old state stays. An unchanged index returns early,
    // which spares a repaint for every small pointer move.
    if (!index || index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    update();
}

void DailySalesCanvas::clearInspection()
{
    if (!m_hoveredIndex)
        return;
    m_hoveredIndex.reset();
    update();
}

// Later layers cover earlier ones: axis, shaded area, line, dots, inspected point, day labels and
// finally the tooltip. Without points nothing is painted, which also lets the code below take the
// first and last position.
void DailySalesCanvas::paintEvent(QPaintEvent *)
{
    const int count = int(m_points.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PlotFrame frame = plotFrame(size(), dailyLeft, dailyTop, dailyRight, dailyBottom);
    const double top = dailyScaleTop(m_points);
    const std::optional<int> hovered = hoveredIndex();
    paintValueAxis(painter, frame, top, m_currencyCode, 50);

    // Each value becomes a share of the scale held between 0 and 1, so a day with a negative net
    // lies on the baseline and not below the plot. The scale top is above zero even in a month
    // without takings.
    QList<QPointF> positions;
    for (int i = 0; i < count; ++i)
        positions.append(
            {dailyPointX(frame, i, count),
             frame.bottom() - std::clamp(m_points[i].value / top, 0.0, 1.0) * frame.height});

    // Each segment leaves and meets its points horizontally.
    QPainterPath line(positions.first());
    // Both control points lie halfway across, one at each end's height: from (58, 202) to (68,
    // 140) they are (63, 202) and (63, 140). The curve therefore stays between its two values and
    // cannot dip below zero or overshoot a peak.
    for (int i = 1; i < count; ++i) {
        const qreal middle = (positions[i - 1].x() + positions[i].x()) / 2;
        line.cubicTo(QPointF(middle, positions[i - 1].y()), QPointF(middle, positions[i].y()),
                     positions[i]);
    }
    // The fill needs a closed outline, so a copy of the line is led down to the baseline and back;
    // the line itself stays open, or its stroke would also run along the bottom.
    QPainterPath area = line;
    area.lineTo(positions.last().x(), frame.bottom());
    area.lineTo(positions.first().x(), frame.bottom());
    area.closeSubpath();
    // The gradient spans the plot and not the curve, so low days get only the faint lower part of
    // the shade.
    QLinearGradient shade(0, frame.top, 0, frame.bottom());
    QColor shadeTop = blue;
    shadeTop.setAlphaF(ApplicationTheme::current().dark ? 0.34 : 0.24);
    QColor shadeBottom = blue;
    shadeBottom.setAlphaF(0.02);
    shade.setColorAt(0, shadeTop);
    shade.setColorAt(1, shadeBottom);
    painter.fillPath(area, shade);
    painter.setPen(QPen(blue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush has been set on the painter yet, so the open path is stroked without being filled.
    painter.drawPath(line);

    for (int i = 0; i < count; ++i) {
        // Days without takings get no dot unless inspected. An empty `hovered` compares unequal to
        // every index, so no separate test is needed.
        if (m_points[i].value <= 0 && hovered != i)
            continue;
        painter.setPen(QPen(cardBackground(), 1.5));
        painter.setBrush(blue);
        const qreal radius = hovered == i ? 5 : 3;
        painter.drawEllipse(positions[i], radius, radius);
    }

    if (hovered) {
        const QPointF point = positions[*hovered];
        QColor guide = blue;
        guide.setAlphaF(0.45);
        painter.setPen(QPen(guide, 1.2));
        painter.drawLine(QPointF(point.x(), frame.top), QPointF(point.x(), frame.bottom()));
        QColor halo = blue;
        halo.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(point, 9, 9);
        painter.setBrush(gold);
        painter.setPen(QPen(navy, 2));
        painter.drawEllipse(point, 5, 5);
    }

    QFont font = painter.font();
    font.setPixelSize(10);
    for (const int i : dailyLabelIndices(frame.width, count)) {
        QFont labelFont = font;
        // The inspected day's label is bold and therefore wider, so each label is measured with
        // its own font before it is placed.
        labelFont.setBold(hovered == i);
        painter.setFont(labelFont);
        const QFontMetricsF metrics(labelFont);
        const QString text = QStringLiteral("%1").arg(m_points[i].day, 2, 10, QLatin1Char('0'));
        const qreal width = metrics.horizontalAdvance(text);
        const qreal left = clampedLabelLeft(positions[i].x(), width, dailyLeft, this->width() - 4);
        painter.setPen(hovered == i ? blue : axisLabelColor());
        painter.drawText(QRectF(left, frame.bottom() + 8, width, metrics.height()), text);
    }

    if (hovered) {
        const DailySalesPoint &point = m_points[*hovered];
        // The order fits paintTooltip's styling: date, then the full amount in bold, then the
        // sales count in gold.
        paintTooltip(painter, tooltipLeft(positions[*hovered].x(), width()),
                     {QStringLiteral("Dia ") + DashboardFormatters::dayMonth(point.date),
                      toRegionalMoney(point.value, m_currencyCode, m_localeCode),
                      DashboardFormatters::salesCount(point.salesCount)});
    }
}

DailySalesLineChart::DailySalesLineChart(QWidget *parent) : DashboardCardShell(parent)
{
    setObjectName(QStringLiteral("dashboard_chart_daily_sales"));
    m_stack = new QStackedWidget;
    m_canvas = new DailySalesCanvas;
    m_stack->addWidget(m_canvas);
    // The shell takes over the stack, which in turn owns the canvas, so the plain pointers kept
    // here need no deletion.
    setContent(m_stack);
}

void DailySalesLineChart::setData(const QList<DailySalesPoint> &points,
                                  int month,
                                  int year,
                                  const QString &currencyCode,
                                  const QString &localeCode)
{
    const QString period =
        DashboardFormatters::monthName(month) + QStringLiteral(" de ") + QString::number(year);
    setHeading(QStringLiteral("Vendas por Dia"),
               QStringLiteral("Evolução diária líquida em ") + period, QStringLiteral("show_chart"),
               ChartPainting::blue);
    // A sales count alone is enough: a month whose sales net to zero still shows the curve.
    const bool hasAnySales = std::any_of(points.begin(), points.end(), [](const auto &point) {
        return point.value > 0 || point.salesCount > 0;
    });
    // Runs before the page is chosen, so the canvas drops the previous month's points even when
    // the empty state covers it.
    m_canvas->setPoints(points, currencyCode, localeCode);
    // The message names the period, so the old empty state is replaced and not reused. Deleting it
    // also takes it out of the stack; the pointer must be cleared because the return below would
    // otherwise leave it dangling for the next call.
    delete m_empty;
    m_empty = nullptr;
    if (hasAnySales) {
        m_stack->setCurrentWidget(m_canvas);
        return;
    }
    m_empty = new DashboardEmptyState(
        QStringLiteral("show_chart"), QStringLiteral("Sem vendas registradas no período"),
        QStringLiteral("Assim que vendas forem confirmadas em ") + period +
            QStringLiteral(", a curva diária aparecerá aqui."));
    // The stack can only switch to a widget it already holds, so adding comes first.
    m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_empty);
}

} // namespace pellacorda
