/*
 * Draws a ring of payment shares with a legend and keeps one highlighted slice in step between the
 * two. Data enters through PaymentDonutChart::setData, which feeds the canvas, rebuilds the legend
 * rows and picks the chart or the empty page. The highlight lives in DonutCanvas alone: pointing
 * at the ring or at a row ends in DonutCanvas::select, whose callback then restyles the rows.
 * Slices, legend rows and the selection are tied together by list index, so their order has to
 * match.
 */
#include "features/dashboard/ui/payment_donut_chart.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/ui/chart_geometry.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

#include <numbers>

namespace pellacorda {
namespace {

// About 1.7 degrees, taken out of the arcs so that neighbouring slices don't touch.
constexpr double gapRadians = 0.03;
// About 1.1 degrees, the shortest arc drawn however small the share.
constexpr double minimumSweep = 0.02;

// One legend row: the slice's colour, label, amount and share; hovering it chooses the slice.
class LegendRow : public QWidget
{
public:
    LegendRow(const PaymentBreakdownSlice &slice,
              const QString &money,
              DonutCanvas *donut,
              int index)
        : m_donut(donut), m_index(index), m_color(PaymentDonutChart::colorForKey(slice.key))
    {
        setObjectName(QStringLiteral("payment_legend_row_%1").arg(index));
        auto *row = new QHBoxLayout(this);
        // The left margin of 22 leaves room for the colour square that paintEvent draws from x = 6
        // to 16.
        row->setContentsMargins(22, 6, 8, 6);
        m_label = new ElidedLabel(this);
        m_label->setFullText(slice.label);
        setTextRole(m_label, TextRole::bodyMedium);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(0);
        auto *amount = new QLabel(money, this);
        auto *share = new QLabel(DashboardFormatters::percent(slice.percent), this);
        setTextRole(amount, TextRole::labelLarge);
        setTextRole(share, TextRole::bodySmall);
        for (QLabel *label : {amount, share}) {
            label->setAlignment(Qt::AlignRight);
            figures->addWidget(label);
        }
        row->addWidget(m_label, 1);
        row->addLayout(figures);
    }

    // Changes the row's looks only and never calls back into the donut, so the donut's selection
    // callback can use it without starting a loop.
    void setSelected(bool selected)
    {
        QFont font = m_label->font();
        font.setBold(selected);
        m_label->setFont(font);
        m_selected = selected;
        update();
    }

protected:
    void enterEvent(QEnterEvent *) override { m_donut->select(m_index); }
    void leaveEvent(QEvent *) override { m_donut->select(std::nullopt); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QColor tint = m_color;
            tint.setAlphaF(ApplicationTheme::current().dark ? 0.18 : 0.09);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(rect(), 6, 6);
        }
        // Painted after the tint so that the square keeps its full colour.
        painter.fillRect(QRectF(6, height() / 2.0 - 5, 10, 10), m_color);
    }

private:
    DonutCanvas *m_donut;
    int m_index;
    QColor m_color;
    ElidedLabel *m_label;
    bool m_selected = false;
};

} // namespace

DonutCanvas::DonutCanvas(QWidget *parent) : InspectableCanvas(parent)
{
    setObjectName(QStringLiteral("payment_donut"));
    // Without tracking, Qt reports pointer moves only while a button is held.
    setMouseTracking(true);
    setSide(184);
}

// m_selected is left alone: an index still in range stays chosen over the new data. The selection
// callback doesn't run, so the legend has to be refreshed by the caller.
void DonutCanvas::setSlices(const QList<PaymentBreakdownSlice> &slices,
                            double total,
                            const QString &currencyCode,
                            const QString &localeCode)
{
    m_slices = slices;
    m_total = total;
    m_currencyCode = currencyCode;
    m_localeCode = localeCode;
    update();
}

void DonutCanvas::setSide(int side)
{
    setFixedSize(side, side);
}

std::optional<int> DonutCanvas::selectedIndex() const
{
    // With three slices, a remembered index of 4 reads as no selection, which keeps the m_slices
    // lookups in this class in bounds.
    if (m_selected && *m_selected >= 0 && *m_selected < m_slices.size())
        return m_selected;
    return std::nullopt;
}

void DonutCanvas::select(std::optional<int> index)
{
    // Repeated pointer moves over the same slice stop here, without a repaint or a callback.
    if (index == m_selected)
        return;
    // Stored before the callback runs, because the callback reads it back through selectedIndex().
    m_selected = index;
    update();
    if (onSelectionChanged)
        onSelectionChanged();
}

// Gives two lines without a selection and three with one. paintEvent relies on the positions: the
// amount at index 1, the share at index 2.
QStringList DonutCanvas::centreLines() const
{
    const auto selected = selectedIndex();
    if (!selected)
        return {QStringLiteral("Total líquido"),
                toRegionalMoney(m_total, m_currencyCode, m_localeCode)};
    const PaymentBreakdownSlice &slice = m_slices[*selected];
    return {slice.label, toRegionalMoney(slice.value, m_currencyCode, m_localeCode),
            DashboardFormatters::percent(slice.percent)};
}

void DonutCanvas::inspect(QPointF position)
{
    if (!m_slices.isEmpty())
        select(ChartGeometry::ringSelection(position, width(), m_slices, m_selected));
}

void DonutCanvas::paintEvent(QPaintEvent *)
{
    if (m_slices.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The pen is centred on this radius: for a side of 184 it is 78, so an unchosen stroke of 26
    // runs from 65 to 91.
    const qreal radius = std::min(width(), height()) / 2.0 - 14;
    // A lone slice of 100 percent gets no gap, so its ring closes.
    const double gap = m_slices.size() >= 2 ? gapRadians : 0;
    const auto selected = selectedIndex();
    constexpr double fullTurn = 2 * std::numbers::pi;
    // Angles here run clockwise from three o'clock, so minus a quarter turn starts the first slice
    // at twelve o'clock.
    double start = -std::numbers::pi / 2;
    for (int i = 0; i < m_slices.size(); ++i) {
        const double sweep = m_slices[i].percent / 100 * fullTurn;
        // An empty optional equals no int, so without a selection no slice counts as chosen.
        const bool chosen = selected == i;
        QColor color = PaymentDonutChart::colorForKey(m_slices[i].key);
        if (selected && !chosen)
            color.setAlphaF(0.45);
        const qreal ringRadius = chosen ? radius + 2 : radius;
        painter.setPen(QPen(color, chosen ? 31 : 26, Qt::SolidLine, Qt::FlatCap));
        const QRectF circle(centre.x() - ringRadius, centre.y() - ringRadius, 2 * ringRadius,
                            2 * ringRadius);
        // Qt counts angles anticlockwise from three o'clock, in sixteenths of a degree.
        const double arcStart = start + gap / 2;
        // A slice under about 0.48 percent is narrower than the gap and would get a negative arc.
        // At 0.3 percent the sweep is 0.019, less the gap -0.011, and it is drawn as 0.02.
        const double arcSweep = std::max(sweep - gap, minimumSweep);
        // Both angles are negated to turn clockwise into Qt's direction. With several slices, a
        // first one of 25 percent starts at 1426 sixteenths and spans -1412.
        painter.drawArc(circle, int(std::lround(-arcStart * 180 / std::numbers::pi * 16)),
                        int(std::lround(-arcSweep * 180 / std::numbers::pi * 16)));
        // Advances by the true sweep, not the drawn one, so a widened tiny slice doesn't shift
        // those after it.
        start += sweep;
    }

    // The hole's column, 0.56 of the side wide.
    const QStringList lines = centreLines();
    const qreal column = 0.56 * width();
    const ThemeData &theme = ApplicationTheme::current();
    QFont labelFont = painter.font();
    labelFont.setPixelSize(11);
    QFont valueFont = painter.font();
    valueFont.setPixelSize(16);
    valueFont.setBold(true);
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(lines[1]);
    // Shrinks the amount in proportion to its overflow, rounding down and stopping at 8 pixels: a
    // width of 130 in a column of 103 gives 12.
    if (valueWidth > column)
        valueFont.setPixelSize(std::max(8, int(16 * column / valueWidth)));
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    const qreal valueHeight = QFontMetricsF(valueFont).height();
    // One amount line plus one or two label lines, centred as a block, so the text moves up by
    // half a line when the share appears.
    const qreal blockHeight = labelHeight * (lines.size() - 1) + valueHeight;
    qreal y = centre.y() - blockHeight / 2;
    const qreal left = centre.x() - column / 2;
    painter.setFont(labelFont);
    painter.setPen(theme.textMuted);
    painter.drawText(QRectF(left, y, column, labelHeight), Qt::AlignCenter,
                     QFontMetricsF(labelFont).elidedText(lines[0], Qt::ElideRight, column));
    y += labelHeight;
    painter.setFont(valueFont);
    painter.setPen(theme.textMain);
    painter.drawText(QRectF(left, y, column, valueHeight), Qt::AlignCenter, lines[1]);
    y += valueHeight;
    // centreLines() read the same selection, so the third line exists whenever this branch runs.
    if (selected) {
        painter.setFont(labelFont);
        painter.setPen(PaymentDonutChart::colorForKey(m_slices[*selected].key));
        painter.drawText(QRectF(left, y, column, labelHeight), Qt::AlignCenter, lines[2]);
    }
}

PaymentDonutChart::PaymentDonutChart(QWidget *parent) : DashboardCardShell(parent)
{
    setObjectName(QStringLiteral("dashboard_chart_payments"));
    setHeading(QStringLiteral("Formas de Pagamento"),
               QStringLiteral("Distribuição líquida no mês (troco descontado)"),
               QStringLiteral("donut"), QColor(0x00, 0xA8, 0x84));
    // Page 0 is the chart and page 1 the empty state; setData switches by these numbers.
    m_stack = new QStackedWidget;
    m_chart = new QWidget;
    m_chartLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_chart);
    m_chartLayout->setContentsMargins(0, 0, 0, 0);
    m_chartLayout->setSpacing(16);
    m_donut = new DonutCanvas;
    m_legend = new QWidget;
    m_legendLayout = new QVBoxLayout(m_legend);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    m_legendLayout->setSpacing(2);
    m_chartLayout->addWidget(m_donut, 0, Qt::AlignCenter);
    m_chartLayout->addWidget(m_legend, 1, Qt::AlignVCenter);
    m_stack->addWidget(m_chart);
    m_stack->addWidget(new DashboardEmptyState(
        QStringLiteral("donut"), QStringLiteral("Nenhum pagamento no período"),
        QStringLiteral("A divisão entre PIX, Dinheiro e Cartões aparecerá após a primeira venda "
                       "do mês.")));
    setContent(m_stack);
    // The direct widget children of m_legend are the rows made by rebuildLegend, in slice order.
    // Both the cast and the match of row i to slice i depend on that, so no other widget may be
    // put straight into m_legend.
    m_donut->onSelectionChanged = [this] {
        const auto selected = m_donut->selectedIndex();
        const auto rows = m_legend->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < rows.size(); ++i)
            static_cast<LegendRow *>(rows[i])->setSelected(selected == i);
    };
}

// Ring, legend and the share text in the hole take their colour from here, so they agree. Matching
// is case-sensitive, and a key that fits no branch gets the last colour.
QColor PaymentDonutChart::colorForKey(const QString &key)
{
    if (key.startsWith(QLatin1String("app:")))
        return QColor(0xEA, 0x58, 0x0C);
    if (key == QLatin1String("pix"))
        return QColor(0x00, 0xA8, 0x84);
    if (key == QLatin1String("cash"))
        return QColor(0x28, 0xA7, 0x45);
    if (key == QLatin1String("creditCard"))
        return QColor(0x05, 0x75, 0xD7);
    if (key == QLatin1String("debitCard"))
        return QColor(0x0A, 0x2B, 0x82);
    if (key == QLatin1String("foodVoucher"))
        return QColor(0xF5, 0x9E, 0x0B);
    if (key == QLatin1String("voucher"))
        return QColor(0x8B, 0x5C, 0xF6);
    return QColor(0x58, 0x61, 0x80);
}

void PaymentDonutChart::setData(const QList<PaymentBreakdownSlice> &slices,
                                double total,
                                const QString &currencyCode,
                                const QString &localeCode)
{
    m_slices = slices;
    m_currencyCode = currencyCode;
    m_localeCode = localeCode;
    // The donut needs the new slices before the legend is rebuilt, since each new row asks it for
    // a selection checked against its own list.
    m_donut->setSlices(slices, total, currencyCode, localeCode);
    rebuildLegend();
    m_stack->setCurrentIndex(slices.isEmpty() ? 1 : 0);
}

void PaymentDonutChart::rebuildLegend()
{
    // Deleted at once, not later, so that the selection callback can't find old rows ahead of the
    // new ones. A destroyed widget also drops out of its layout.
    qDeleteAll(m_legend->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    for (int i = 0; i < m_slices.size(); ++i) {
        auto *row = new LegendRow(m_slices[i],
                                  toRegionalMoney(m_slices[i].value, m_currencyCode, m_localeCode),
                                  m_donut, i);
        m_legendLayout->addWidget(row);
        // Restores the highlight when the selection outlived the change of data.
        row->setSelected(m_donut->selectedIndex() == i);
    }
}

void PaymentDonutChart::resizeEvent(QResizeEvent *event)
{
    DashboardCardShell::resizeEvent(event);
    relayout();
}

void PaymentDonutChart::relayout()
{
    // From 480 up the ring is 184 wide with the legend beside it; from 430 to 479 it is 156, still
    // side by side; below 430 the legend moves underneath and the minimum height is dropped.
    const int inner = innerWidth();
    m_donut->setSide(inner >= 480 ? 184 : 156);
    const bool beside = inner >= 430;
    m_chartLayout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_chart->setMinimumHeight(beside ? 230 : 0);
}

} // namespace pellacorda
