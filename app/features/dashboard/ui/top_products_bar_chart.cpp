/*
 * Lists products as ranked rows, each with a name, two figures and a bar, under a two-way sort
 * switch. setData throws away the old rows and builds new ones in the order given. A click on the
 * switch sorts nothing here: it goes out through onSortChanged, and the view changes once setData
 * is called with the new order. Chips, subtitle, main figure and bar length all follow the sortBy
 * passed to that call.
 */
#include "features/dashboard/ui/top_products_bar_chart.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/ui/chart_geometry.h"
#include "features/dashboard/ui/chart_painting.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

namespace pellacorda {
namespace {

// The bar track under a row, filled from the left.
class ProductBar : public QWidget
{
public:
    // The fraction is a share of the track's width, so 0.5 on a track of 300 fills 150. The colour
    // of the fill depends on whether the row is first.
    ProductBar(double fraction, bool first) : m_fraction(fraction), m_first(first)
    {
        setFixedHeight(8);
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = ChartPainting::gridColor();
        track.setAlphaF(0.35);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 4, 4);
        // A product with nothing to show keeps its empty track, so the rows still line up.
        if (m_fraction <= 0)
            return;
        const bool dark = ApplicationTheme::current().dark;
        painter.setBrush(m_first ? (dark ? ChartPainting::gold : ChartPainting::navy)
                                 : ChartPainting::blue);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
    }

private:
    double m_fraction;
    bool m_first;
};

// The button is made without a parent; adding it to the layout of the toggle gives it one, which
// then owns it.
QPushButton *sortChip(const QString &label, const QString &name)
{
    auto *chip = new QPushButton(label);
    chip->setObjectName(name);
    chip->setCursor(Qt::PointingHandCursor);
    setButtonKind(chip, ButtonKind::segmented);
    return chip;
}

} // namespace

TopProductsBarChart::TopProductsBarChart(QWidget *parent) : DashboardCardShell(parent)
{
    setObjectName(QStringLiteral("dashboard_chart_top_products"));
    setHeading(QStringLiteral("Top 5 Produtos"), QString(), QStringLiteral("trophy"),
               ChartPainting::gold.darker(130));
    auto *toggle = new QWidget;
    auto *chips = new QHBoxLayout(toggle);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(0);
    m_byRevenue = sortChip(QStringLiteral("Valor"), QStringLiteral("top_products_sort_revenue"));
    m_byQuantity = sortChip(QStringLiteral("Qtd"), QStringLiteral("top_products_sort_quantity"));
    for (auto [chip, order] : {std::pair{m_byRevenue, TopProductSortBy::revenue},
                               std::pair{m_byQuantity, TopProductSortBy::quantity}}) {
        chips->addWidget(chip);
        // Chip and order are captured by value because the loop variables are gone by the time of
        // a click. Qt has already toggled a checkable button when clicked arrives, so flipping it
        // again restores the earlier state.
        connect(chip, &QPushButton::clicked, this, [this, chip, order] {
            // The chip shows the sort in force until the new order comes back.
            chip->setChecked(!chip->isChecked());
            if (onSortChanged)
                onSortChanged(order);
        });
    }
    setTrailing(toggle);

    m_stack = new QStackedWidget;
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(14);
    // Keeps the page from collapsing when there are only one or two products.
    m_rows->setMinimumHeight(230);
    m_stack->addWidget(m_rows);
    m_stack->addWidget(new DashboardEmptyState(
        QStringLiteral("inventory"), QStringLiteral("Nenhum produto vendido no mês"),
        QStringLiteral("Os 5 produtos com maior giro e faturamento aparecerão aqui.")));
    setContent(m_stack);
}

void TopProductsBarChart::setData(const QList<TopProductMetric> &products,
                                  TopProductSortBy sortBy,
                                  const QString &currencyCode,
                                  const QString &localeCode)
{
    const bool byRevenue = sortBy == TopProductSortBy::revenue;
    setSubtitle(byRevenue ? QStringLiteral("Ordenado por faturamento no mês")
                          : QStringLiteral("Ordenado por quantidade vendida no mês"));
    // setChecked doesn't emit clicked, so updating the chips here can't call onSortChanged and
    // start another round.
    m_byRevenue->setChecked(byRevenue);
    m_byQuantity->setChecked(!byRevenue);

    // takeAt hands over the layout item but not its widget, so both are deleted. The stretches
    // have no widget, and deleting a null pointer does nothing.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The rows are already gone at this point, so an empty list leaves none behind the empty
    // state.
    m_stack->setCurrentIndex(products.isEmpty() ? 1 : 0);
    if (products.isEmpty())
        return;

    // The longest bar's reference, taken from the figure being sorted by: revenues of 200, 150 and
    // 50 give 200. It stays 0 when no product has a positive figure.
    double largest = 0;
    for (const TopProductMetric &product : products)
        largest = std::max(largest, byRevenue ? product.revenue : product.quantity);
    // This stretch and the one after the loop share the spare height, which centres a short list
    // vertically.
    m_rowsLayout->addStretch();
    for (int i = 0; i < products.size(); ++i) {
        const TopProductMetric &product = products[i];
        const QString money = toRegionalMoney(product.revenue, currencyCode, localeCode);
        const QString units =
            DashboardFormatters::quantity(product.quantity) + QStringLiteral(" un");

        auto *row = new QWidget;
        // Object names count from 0 while the rank shown counts from 1.
        row->setObjectName(QStringLiteral("top_product_row_%1").arg(i));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *rank = new QLabel(QString::number(i + 1));
        rank->setFixedSize(24, 24);
        rank->setAlignment(Qt::AlignCenter);
        rank->setStyleSheet(i == 0 ? QStringLiteral("background: #F1CC01; color: #0A2B82; "
                                                    "border-radius: 6px; font-weight: 700;")
                                   : QStringLiteral("background: rgba(5, 117, 215, 0.12); "
                                                    "border-radius: 6px; font-weight: 600;"));
        auto *name = new ElidedLabel;
        name->setObjectName(QStringLiteral("top_product_name"));
        name->setFullText(product.name);
        setTextRole(name, TextRole::bodyMedium);
        auto *main = new QLabel(byRevenue ? money : units);
        main->setObjectName(QStringLiteral("top_product_main"));
        setTextRole(main, TextRole::labelLarge);
        // Copies the label's font after the text role is set and changes the weight only.
        QFont bold = main->font();
        bold.setBold(true);
        main->setFont(bold);
        // Shows the figure not sorted by, so both revenue and quantity are in view under either
        // order.
        auto *other = new QLabel(u'(' + (byRevenue ? units : money) + u')');
        other->setObjectName(QStringLiteral("top_product_other"));
        setTextRole(other, TextRole::bodySmall);
        line->addWidget(rank);
        line->addWidget(name, 1);
        line->addWidget(main);
        line->addWidget(other);
        column->addLayout(line);
        // The value must be the same figure that largest was taken from; otherwise units would be
        // measured against money.
        column->addWidget(
            new ProductBar(ChartGeometry::productBarFraction(
                               byRevenue ? product.revenue : product.quantity, largest),
                           i == 0));
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch();
}

} // namespace pellacorda
