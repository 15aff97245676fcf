/*
 * Draws sales per hour as bars with a value axis, hour labels and a tooltip, in a card with a
 * badge for the peak hour. PeakHoursBarChart::setData settles the badge and the page, then passes
 * the visible buckets to PeakHoursCanvas. The canvas keeps them with a hovered index; inspect and
 * clearInspection change that index and ask for a repaint, and paintEvent works out the picture
 * afresh from this state. The hovered index is a position in the bucket list, not an hour.
 */
#include "features/dashboard/ui/peak_hours_bar_chart.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "features/dashboard/ui/chart_painting.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

namespace pellacorda {

using namespace ChartGeometry;
using namespace ChartPainting;

namespace {

// The remainder by 24 lets callers pass hour + 1: 23 gives 24, shown as 00h. Single digits are
// padded, so 7 is 07h.
QString hourText(int hour)
{
    return QStringLiteral("%1h").arg(hour % 24, 2, 10, QLatin1Char('0'));
}

// A bar standing on the bottom line with its top corners rounded.
QPainterPath barPath(const QRectF &bar)
{
    // The radius shrinks with the bar, so the curves neither cross on a narrow bar nor reach below
    // the bottom line on a low one: a bar 20 wide and 2 high gets a radius of 2.
    const qreal radius = std::min({4.0, bar.width() / 2, bar.height()});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + radius);
    path.quadTo(bar.topLeft(), QPointF(bar.left() + radius, bar.top()));
    path.lineTo(bar.right() - radius, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + radius));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    return path;
}

} // namespace

PeakHoursCanvas::PeakHoursCanvas(QWidget *parent) : InspectableCanvas(parent)
{
    setObjectName(QStringLiteral("peak_hours_canvas"));
    setFixedHeight(230);
    setMouseTracking(true);
}

void PeakHoursCanvas::setBuckets(const QList<HourlySalesBucket> &buckets,
                                 std::optional<int> peakHour,
                                 const QString &currencyCode,
                                 const QString &localeCode)
{
    m_buckets = buckets;
    m_peakHour = peakHour;
    m_currencyCode = currencyCode;
    m_localeCode = localeCode;
    update();
}

std::optional<int> PeakHoursCanvas::hoveredIndex() const
{
    // The index outlives setBuckets, so it may lie past the end of a shorter new list; it then
    // counts as no hover.
    if (m_hoveredIndex && *m_hoveredIndex < m_buckets.size())
        return m_hoveredIndex;
    return std::nullopt;
}

void PeakHoursCanvas::inspect(QPointF position)
{
    if (m_buckets.isEmpty())
        return;
    // Only the horizontal position is passed on, so the pointer need not touch the bar itself; the
    // space above a low one works too.
    const auto index = peakHoverIndex(position.x(), width(), int(m_buckets.size()));
    if (index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    update();
}

QString PeakHoursCanvas::tooltipTitle() const
{
    const auto hovered = hoveredIndex();
    if (!hovered)
        return QString();
    const int hour = m_buckets[*hovered].hour;
    return QStringLiteral("Faixa ") + hourText(hour) + QStringLiteral(" – ") + hourText(hour + 1);
}

void PeakHoursCanvas::clearInspection()
{
    if (!m_hoveredIndex)
        return;
    m_hoveredIndex.reset();
    update();
}

void PeakHoursCanvas::paintEvent(QPaintEvent *)
{
    const int count = int(m_buckets.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ApplicationTheme::current().dark;
    const PlotFrame frame = plotFrame(size(), peakLeft, peakTop, peakRight, peakBottom);
    // One scale top serves both the axis and the bars; with two, the bars would disagree with the
    // printed values.
    const double top = peakScaleTop(m_buckets);
    const std::optional<int> hovered = hoveredIndex();
    paintValueAxis(painter, frame, top, m_currencyCode, 46);

    const qreal slot = barSlot(frame, count);
    // This local, like height in the loop, hides the widget's function of the same name, hence
    // this->width() further down.
    const qreal width = barWidth(slot);
    QFont font = painter.font();
    font.setPixelSize(10);
    for (int i = 0; i < count; ++i) {
        const HourlySalesBucket &bucket = m_buckets[i];
        // An empty m_peakHour matches no bucket, and a peak hour without sales isn't highlighted.
        const bool peak = bucket.hour == m_peakHour && bucket.value > 0;
        const bool inspected = hovered == i;
        // Bars sit in the middle of equal slots: with slots of 20, bar 0 is centred 10 and bar 2
        // is centred 50 from the plot's left edge.
        const qreal centre = frame.left + (i + 0.5) * slot;
        const qreal height = barHeight(bucket.value, top, frame.height);
        const QRectF bar(centre - width / 2, frame.bottom() - height, width, height);
        QColor fill = blue;
        // The order sets the priority: an hour without sales stays grey even when inspected, and
        // the peak stays gold, its hover showing only in the thicker outline.
        if (bucket.value <= 0) {
            fill = gridColor();
            fill.setAlphaF(0.5);
        } else if (peak) {
            fill = gold;
        } else if (inspected) {
            fill = navy;
        }
        const QPainterPath path = barPath(bar);
        painter.fillPath(path, fill);
        if (peak || inspected) {
            // The peak gets a navy outline in the light theme, where its fill is gold; in the
            // other cases the outline is gold.
            painter.setPen(QPen(peak && !dark ? navy : gold, inspected ? 2 : 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }

        // Skips the label alone, as the bar is already drawn; anything needed for every bar
        // belongs above this check.
        if (!isHourLabelled(i, count, slot))
            continue;
        QFont labelFont = font;
        labelFont.setBold(peak || inspected);
        painter.setFont(labelFont);
        // Measured with the bold setting already applied, since the text width decides how far a
        // label at the edge is moved.
        const QFontMetricsF metrics(labelFont);
        const QString text = hourText(bucket.hour);
        const qreal textWidth = metrics.horizontalAdvance(text);
        const qreal left = clampedLabelLeft(centre, textWidth, peakLeft, this->width() - 2);
        painter.setPen(peak ? (dark ? gold : navy) : inspected ? blue : axisLabelColor());
        painter.drawText(QRectF(left, frame.bottom() + 8, textWidth, metrics.height()), text);
    }

    // Drawn after the loop so that no bar or label covers the tooltip.
    if (hovered) {
        const HourlySalesBucket &bucket = m_buckets[*hovered];
        paintTooltip(painter, tooltipLeft(frame.left + (*hovered + 0.5) * slot, this->width()),
                     {tooltipTitle(), toRegionalMoney(bucket.value, m_currencyCode, m_localeCode),
                      DashboardFormatters::salesCount(bucket.salesCount)});
    }
}

PeakHoursBarChart::PeakHoursBarChart(QWidget *parent) : DashboardCardShell(parent)
{
    setObjectName(QStringLiteral("dashboard_chart_peak_hours"));
    setHeading(QStringLiteral("Horários de Pico"),
               QStringLiteral("Faturamento por hora local do dia no mês"),
               QStringLiteral("schedule"), gold.darker(130));
    m_badge = new QLabel;
    m_badge->setObjectName(QStringLiteral("peak_hour_badge"));
    // The background colour has its alpha first: 33 is 51 of 255, a 20 percent tint inside a solid
    // border.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: #33F1CC01; border: 1px solid "
                                          "#F1CC01; border-radius: 11px; padding: 2px 10px; "
                                          "font-weight: 600; }"));
    setTrailing(m_badge);
    m_stack = new QStackedWidget;
    m_canvas = new PeakHoursCanvas;
    m_empty = new DashboardEmptyState(
        QStringLiteral("schedule"), QStringLiteral("Sem movimento por horário"),
        QStringLiteral("Os horários de maior movimento do comércio serão destacados aqui."));
    m_stack->addWidget(m_canvas);
    m_stack->addWidget(m_empty);
    setContent(m_stack);
}

void PeakHoursBarChart::setData(const QList<HourlySalesBucket> &buckets,
                                std::optional<int> peakHour,
                                const QString &currencyCode,
                                const QString &localeCode)
{
    // Searches the full list, before visibleBuckets is applied. The badge stays hidden when there
    // is no peak hour or no bucket carries it.
    const bool peakShown =
        peakHour && std::any_of(buckets.begin(), buckets.end(),
                                [&](const auto &bucket) { return bucket.hour == *peakHour; });
    m_badge->setVisible(peakShown);
    if (peakShown)
        m_badge->setText(QStringLiteral("Pico: ") + hourText(*peakHour));
    m_canvas->setBuckets(visibleBuckets(buckets), peakHour, currencyCode, localeCode);
    // The page depends on peakHour alone: without one the empty state shows, whatever the buckets
    // hold.
    m_stack->setCurrentWidget(peakHour ? static_cast<QWidget *>(m_canvas) : m_empty);
}

} // namespace pellacorda
