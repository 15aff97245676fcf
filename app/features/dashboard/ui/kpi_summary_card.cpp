/*
 * Presents one KPI as a card: a heading with an optional control, a large amount, a comparison
 * badge and a footer with the average ticket. The constructor builds the widgets; setContent fills
 * them on each update and calls buildVariationRow, which picks one of three looks for the
 * comparison, and fitValue, which shrinks the amount to the card's width. That fit depends on both
 * text and width, so it runs again on each resize.
 */
#include "features/dashboard/ui/kpi_summary_card.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

const QColor rising(0x28, 0xA7, 0x45);
const QColor falling(0xDC, 0x35, 0x45);
const QColor novel(0x05, 0x75, 0xD7);

// The #kpi_badge selector limits the fill to the badge itself, while the QLabel rule colours the
// text inside it. HexArgb writes the tint's alpha into the colour; plain name() drops it and would
// give a solid background.
QString badgeStyle(const QColor &color)
{
    QColor tint = color;
    tint.setAlphaF(0.14);
    return QStringLiteral("#kpi_badge { background: %1; border-radius: 10px; } "
                          "QLabel { color: %2; font-weight: 600; }")
        .arg(tint.name(QColor::HexArgb), color.name());
}

} // namespace

KpiSummaryCard::KpiSummaryCard(QWidget *trailing, QWidget *parent) : QFrame(parent)
{
    setThemeRole(this, ThemeRole::card);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    m_icon = new QLabel;
    m_icon->setFixedSize(36, 36);
    m_icon->setAlignment(Qt::AlignCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("kpi_title"));
    setTextRole(m_title, TextRole::titleSmall);
    m_subtitle = new ElidedLabel;
    m_subtitle->setObjectName(QStringLiteral("kpi_subtitle"));
    setTextRole(m_subtitle, TextRole::bodySmall);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    heading->addWidget(m_icon);
    heading->addLayout(titles, 1);
    // Added without stretch, the control keeps its own width and the eliding titles give way.
    if (trailing)
        heading->addWidget(trailing, 0, Qt::AlignTop);
    layout->addLayout(heading);

    m_value = new QLabel;
    m_value->setObjectName(QStringLiteral("kpi_value"));
    setTextRole(m_value, TextRole::headlineMedium);
    // A label's minimum width normally follows its text, so a long amount would keep the card from
    // getting narrower. A minimum of 1 lets the card shrink and leaves the fit to fitValue.
    m_value->setMinimumWidth(1);
    layout->addWidget(m_value);

    auto *variation = new QHBoxLayout;
    variation->setSpacing(8);
    m_badge = new QWidget;
    m_badge->setObjectName(QStringLiteral("kpi_badge"));
    m_badge->setAttribute(Qt::WA_StyledBackground);
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(8, 2, 8, 2);
    badgeRow->setSpacing(4);
    m_badgeIcon = new QLabel;
    m_badgeText = new QLabel;
    m_badgeText->setObjectName(QStringLiteral("kpi_variation_badge"));
    badgeRow->addWidget(m_badgeIcon);
    badgeRow->addWidget(m_badgeText);
    m_comparison = new QLabel;
    m_comparison->setObjectName(QStringLiteral("kpi_comparison"));
    setTextRole(m_comparison, TextRole::bodySmall);
    variation->addWidget(m_badge);
    variation->addWidget(m_comparison, 1);
    layout->addLayout(variation);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("kpi_divider"));
    layout->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto *receipt = new QLabel;
    receipt->setPixmap(
        appIcon(QStringLiteral("sales"), ApplicationTheme::current().textMuted).pixmap(16, 16));
    m_salesCount = new QLabel;
    m_salesCount->setObjectName(QStringLiteral("kpi_sales_count"));
    m_ticket = new QLabel;
    m_ticket->setObjectName(QStringLiteral("kpi_ticket"));
    for (QLabel *label : {m_salesCount, m_ticket})
        setTextRole(label, TextRole::bodySmall);
    footer->addWidget(receipt);
    footer->addWidget(m_salesCount, 1);
    footer->addWidget(m_ticket);
    layout->addLayout(footer);
}

void KpiSummaryCard::setContent(const Content &content)
{
    QColor tint = content.accentColor;
    tint.setAlphaF(0.12);
    m_icon->setPixmap(appIcon(content.icon, content.accentColor).pixmap(20, 20));
    m_icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    m_title->setFullText(content.title);
    m_subtitle->setFullText(content.subtitle);
    m_value->setText(
        toRegionalMoney(content.metric.value, content.currencyCode, content.localeCode));
    // Has to follow setText, because it measures the label's current text. A new amount does not
    // resize the card, so resizeEvent would not do this.
    fitValue();
    buildVariationRow(content);
    m_salesCount->setText(DashboardFormatters::salesCount(content.metric.salesCount));
    // Average amount per sale: 1500 over 12 sales gives 125. Without sales it is 0, which avoids
    // dividing by zero.
    const double ticket =
        content.metric.salesCount < 1 ? 0 : content.metric.value / content.metric.salesCount;
    m_ticket->setText(QStringLiteral("Ticket: ") +
                      toRegionalMoney(ticket, content.currencyCode, content.localeCode));
}

// A known percentage gives an arrow and a signed text; 0 counts as rising, so it reads "+0,0%" in
// green. Without a percentage, an amount now and none before gives "Novo". Otherwise the badge is
// hidden and the label says that there is no comparison.
void KpiSummaryCard::buildVariationRow(const Content &content)
{
    const std::optional<double> variation = content.metric.variationPercent();
    if (variation) {
        const bool up = *variation >= 0;
        const QColor color = up ? rising : falling;
        m_badgeIcon->setPixmap(
            appIcon(up ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), color)
                .pixmap(14, 14));
        // The widgets are reused between updates, and an earlier "Novo" leaves the icon hidden, so
        // it has to be shown again.
        m_badgeIcon->show();
        m_badgeText->setText(DashboardFormatters::percent(*variation, true));
        m_badge->setStyleSheet(badgeStyle(color));
        m_badge->show();
        m_comparison->setText(content.comparisonLabel);
    } else if (content.metric.previousValue <= 0 && content.metric.value > 0) {
        m_badgeIcon->hide();
        m_badgeText->setText(QStringLiteral("Novo"));
        m_badge->setStyleSheet(badgeStyle(novel));
        m_badge->show();
        m_comparison->setText(QStringLiteral("sem vendas ") + content.comparisonLabel);
    } else {
        m_badge->hide();
        m_comparison->setText(QStringLiteral("Sem comparativo (") + content.comparisonLabel + u')');
    }
}

void KpiSummaryCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitValue();
}

// Starts from the theme's font rather than the label's current one, so an amount that was shrunk
// grows back when the card widens.
void KpiSummaryCard::fitValue()
{
    // Large and bold on one line, smaller when the card is too narrow for it.
    QFont font = ApplicationTheme::current().text(TextRole::headlineMedium).font;
    font.setBold(true);
    // The 40 is the layout's left and right margins of 20 each and must change with them. The
    // lower bound keeps the factor positive on a very narrow card.
    const int room = std::max(width() - 40, 1);
    const int needed = QFontMetrics(font).horizontalAdvance(m_value->text());
    // A 240 px card leaves 200, so text needing 250 is scaled by 0.8. Text needing 1000 would call
    // for 0.2 but stops at 0.4 and does not fit completely. The cast to qreal prevents an integer
    // division, which would give 0.
    if (needed > room)
        font = scaledFont(font, std::max(0.4, qreal(room) / needed));
    m_value->setFont(font);
}

} // namespace pellacorda
