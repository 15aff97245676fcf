/*
 * Shows cash, sync and stock status as clickable painted pills, followed by a sales history
 * button. setHealth turns the figures into an icon, a colour and two texts per pill; HealthPill
 * stores them, reports the width they need and paints them. The bar has no layout object:
 * relayout() places the children itself and fixes the bar's height, and it runs after new figures,
 * a resize or a child's request for room.
 */
#include "features/dashboard/ui/operational_health_bar.h"

#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

namespace pellacorda {
namespace {

const QColor green(0x28, 0xA7, 0x45);
const QColor amber(0xFF, 0xC1, 0x07);
const QColor red(0xDC, 0x35, 0x45);

constexpr int pillHeight = 60;
constexpr int gap = 12;

// Adds an "s" for any count but 1: "1 alerta de estoque", "3 alertas de estoque". The word must
// therefore form its plural with a plain "s", and the rest stays as it is.
QString plural(int count, const QString &word, const QString &rest)
{
    return QStringLiteral("%1 %2%3 %4")
        .arg(count)
        .arg(word, count == 1 ? QString() : QStringLiteral("s"), rest);
}

} // namespace

HealthPill::HealthPill(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

// updateGeometry tells the parent bar that the size hint may have changed, and update repaints;
// new texts need both. The tooltip holds the full texts, since paintEvent may elide them.
void HealthPill::setState(const QString &icon,
                          const QColor &color,
                          const QString &title,
                          const QString &detail)
{
    m_icon = icon;
    m_color = color;
    m_title = title;
    m_detail = detail;
    setToolTip(title + QStringLiteral(" — ") + detail);
    updateGeometry();
    update();
}

// The sum mirrors paintEvent: 12 + 36 + 12 is the text's left edge at 60, and 12 + 16 + 12 is the
// 40 kept free on the right. A text of 100 gives a width of 200, at which nothing is elided.
// Change both places together.
QSize HealthPill::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    const int text = std::max(QFontMetrics(bold).horizontalAdvance(m_title),
                              QFontMetrics(font()).horizontalAdvance(m_detail));
    return {12 + 36 + 12 + text + 12 + 16 + 12, pillHeight};
}

QSize HealthPill::minimumSizeHint() const
{
    return {160, pillHeight};
}

void HealthPill::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ApplicationTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = m_color;
    border.setAlphaF(underMouse() ? 0.8 : 0.45);
    QColor fill = m_color;
    fill.setAlphaF(theme.dark ? 0.12 : 0.06);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the 1 px pen on the outermost pixels, so the border is not cut
    // off at the edge. A radius of half the height makes the ends round.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                            height() / 2.0);

    QColor tint = m_color;
    tint.setAlphaF(0.18);
    // At the height of 60 the circle lies 12 px from the top and the left. The inset of 8 below
    // leaves 20 by 20 for the icon.
    const QRectF badge(12, (height() - 36) / 2.0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(badge);
    appIcon(m_icon, m_color.darker(110)).paint(&painter, badge.adjusted(8, 8, -8, -8).toRect());

    const int textLeft = 60;
    // Kept at 1 or more, so a pill narrower than its fixed parts does not produce a negative text
    // width.
    const int textWidth = std::max(width() - textLeft - 40, 1);
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(theme.textMain);
    const QFontMetrics titleMetrics(titleFont);
    // The title ends at the pill's middle line and the detail starts there, so the pair stays
    // centred around it whatever the font size.
    painter.drawText(
        QRect(textLeft, height() / 2 - titleMetrics.height(), textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(font());
    painter.setPen(theme.textMuted);
    const QFontMetrics detailMetrics(font());
    painter.drawText(QRect(textLeft, height() / 2, textWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     detailMetrics.elidedText(m_detail, Qt::ElideRight, textWidth));
    appIcon(QStringLiteral("chevron_right"), theme.textMuted)
        .paint(&painter, QRect(width() - 30, height() / 2 - 9, 18, 18));
}

OperationalHealthBar::OperationalHealthBar(Actions actions, QWidget *parent) : QWidget(parent)
{
    m_cash = new HealthPill(this);
    m_cash->setObjectName(QStringLiteral("dashboard_health_cash"));
    m_sync = new HealthPill(this);
    m_sync->setObjectName(QStringLiteral("dashboard_health_sync"));
    m_stock = new HealthPill(this);
    m_stock->setObjectName(QStringLiteral("dashboard_health_stock"));
    m_salesHistory = new QPushButton(QStringLiteral("Ver últimas vendas"), this);
    m_salesHistory->setObjectName(QStringLiteral("dashboard_shortcut_sales_history"));
    m_salesHistory->setIcon(
        appIcon(QStringLiteral("sales"), ApplicationTheme::current().colors.onPrimary));
    // An empty action is left unconnected, because calling an empty std::function throws; a click
    // on that control then does nothing.
    const auto wire = [this](QAbstractButton *button, std::function<void()> action) {
        if (action)
            connect(button, &QAbstractButton::clicked, this, std::move(action));
    };
    wire(m_cash, actions.onCashTap);
    wire(m_sync, actions.onSyncTap);
    wire(m_stock, actions.onStockTap);
    wire(m_salesHistory, actions.onSalesHistoryTap);
    // Undoes the hand cursor from HealthPill's constructor, which would promise an action.
    if (!actions.onSyncTap)
        m_sync->setCursor(Qt::ArrowCursor);
}

void OperationalHealthBar::setHealth(const OperationalHealth &health)
{
    if (health.hasOpenCashSession) {
        // A missing name and one made of spaces both become empty here and give "Sessão ativa".
        // The optional is dereferenced below only when the name is not empty, so it holds a value
        // there.
        const QString name = health.operatorName.value_or(QString()).trimmed();
        m_cash->setState(QStringLiteral("lock_open"), green, QStringLiteral("Caixa Aberto"),
                         name.isEmpty() ? QStringLiteral("Sessão ativa")
                                        : QStringLiteral("Operador: ") + *health.operatorName);
    } else {
        m_cash->setState(QStringLiteral("lock"), amber, QStringLiteral("Caixa Fechado"),
                         QStringLiteral("Clique para abrir turno"));
    }

    // The title counts both kinds together and the detail splits them: 2 sales and 1 product give
    // "3 pendências de sync" above "2 venda(s) • 1 produto(s)".
    const int pending = health.pendingSyncSales + health.pendingSyncProducts;
    if (pending > 0)
        m_sync->setState(QStringLiteral("sync_problem"), amber,
                         plural(pending, QStringLiteral("pendência"), QStringLiteral("de sync")),
                         QStringLiteral("%1 venda(s) • %2 produto(s)")
                             .arg(health.pendingSyncSales)
                             .arg(health.pendingSyncProducts));
    else
        m_sync->setState(QStringLiteral("cloud_done"), green,
                         QStringLiteral("Sincronização em dia"),
                         QStringLiteral("Sem pendências locais"));

    // A single product out of stock turns the pill red, however many are merely low: 1 and 4 give
    // five alerts in red, 0 and 4 give four in amber.
    const int alerts = health.outOfStockProducts + health.lowStockProducts;
    if (alerts > 0)
        m_stock->setState(QStringLiteral("inventory"), health.outOfStockProducts > 0 ? red : amber,
                          plural(alerts, QStringLiteral("alerta"), QStringLiteral("de estoque")),
                          QStringLiteral("%1 zerado(s) • %2 baixo(s)")
                              .arg(health.outOfStockProducts)
                              .arg(health.lowStockProducts));
    else
        m_stock->setState(QStringLiteral("check_circle"), green, QStringLiteral("Estoque saudável"),
                          QStringLiteral("Todos os produtos abastecidos"));
    // Places the items with their new widths at once, without waiting for the layout request that
    // setState may cause.
    relayout();
}

bool OperationalHealthBar::event(QEvent *event)
{
    // A pill whose texts or font changed asks for room again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void OperationalHealthBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The three pills side by side with the button after them, sharing the line's width; when they do
// not fit, they flow onto more lines at their own widths.
void OperationalHealthBar::relayout()
{
    const QList<QWidget *> items = {m_cash, m_sync, m_stock, m_salesHistory};
    const int available = std::max(width(), 1);
    QList<int> widths;
    int total = gap * int(items.size() - 1);
    for (QWidget *item : items) {
        // Capped at the line's width, so an item wider than the bar fills a line by itself instead
        // of running past the edge.
        widths.append(std::min(item->sizeHint().width(), available));
        total += widths.last();
    }
    if (total <= available) {
        // Only the pills share the spare width; the button keeps its own. With hints of 200, 220,
        // 210 and 160 plus 36 for gaps, 826 is used; at 1000 each pill gains 58 and the line is
        // exactly full. The division can leave one or two pixels over.
        const int extra = (available - total) / 3;
        for (int i = 0; i < 3; ++i)
            widths[i] += extra;
    }
    int x = 0;
    int y = 0;
    for (int i = 0; i < items.size(); ++i) {
        // The button is 40 high and is centred in the 60 px line by an offset of 10.
        const int itemHeight = items[i] == m_salesHistory ? 40 : pillHeight;
        // With the same hints at a width of 600, the third pill would end at 654, so it starts a
        // second line at y = 72 and the button follows it. The bar is then 132 high. The test for
        // x > 0 keeps a line from being left empty.
        if (x > 0 && x + widths[i] > available) {
            x = 0;
            y += pillHeight + gap;
        }
        items[i]->setGeometry(x, y + (pillHeight - itemHeight) / 2, widths[i], itemHeight);
        x += widths[i] + gap;
    }
    // This can cause another resize event, but the height depends on the width and the hints, so
    // the repeated pass arrives at the same value and the calls end there.
    setFixedHeight(y + pillHeight);
}

} // namespace pellacorda
