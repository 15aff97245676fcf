/*
 * Builds the buttons for a credit card's instalment count and works out which count a payment
 * really carries. The constructor picks one of two layouts for the widget's whole life: counts
 * from the stored settings, or a fixed list with a custom field. refresh() stores the amounts of
 * the moment and redraws, while clicks and typing change only m_selected or m_showMore and redraw
 * from those stored amounts. m_selected may hold a count the amount does not allow, so a payment's
 * count has to come from installmentsFor(), which falls back to 1.
 */
#include "features/pdv/ui/checkout_installments.h"

#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/money.h"
#include "core/widgets/app_icon.h"
#include "features/pdv/ui/payment_mark_color.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace pellacorda {
namespace {

// The highest count with a card of its own in the fixed layout. A selection above it can only have
// come from the custom field, which is how the code below tells the two apart.
constexpr int fixedCountsShown = 12;
// The custom range starts right after the last card. The field's placeholder and two-digit limit
// repeat this range, so they change together.
constexpr int smallestCustomCount = 13;
constexpr int largestCustomCount = 99;

QString countLabel(int count)
{
    return count == 1 ? QStringLiteral("À vista") : QStringLiteral("%1x").arg(count);
}

QString money(double amount)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(amount);
}

} // namespace

// With stored settings offering 2 and 3 from a minimum of 100, a selected 3 gives 3 for a value of
// 150 but 1 for 99.99, and a selected 4 gives 1 for either.
int installmentsFor(const PaymentSettings &settings,
                    bool configured,
                    PaymentMethod method,
                    double value,
                    int selected)
{
    if (method != PaymentMethod::creditCard)
        return 1;
    if (!configured)
        return selected;
    // A value equal to the minimum still qualifies.
    if (!settings.installments() || value < settings.minimum())
        return 1;
    return settings.parts().contains(selected) ? selected : 1;
}

CheckoutInstallments::CheckoutInstallments(const PaymentSettings &settings,
                                           bool configured,
                                           QWidget *parent)
    : QWidget(parent), m_settings(settings), m_configured(configured)
{
    setObjectName(QStringLiteral("installments_dropdown"));
    if (m_configured)
        buildConfigured();
    else
        buildFixed();
    // Stays hidden until the first refresh() tells which method is selected.
    hide();
}

// Creates the card and registers it in m_cards under its count; the caller places it in a layout.
// The map holds one card per count, so a second card for the same count would replace the first
// there and leave it without redraws.
QPushButton *CheckoutInstallments::addCard(int count)
{
    auto *card = new QPushButton(this);
    card->setObjectName((m_configured ? QStringLiteral("configured_installment_%1")
                                      : QStringLiteral("installments_option_%1"))
                            .arg(count));
    setButtonKind(card, ButtonKind::segmented);
    // In a QDialog a push button is auto-default, so Enter would press the focused card instead of
    // being left to the dialog.
    card->setAutoDefault(false);
    // Two lines: the count and what each instalment comes to. Cards of a row share its width.
    card->setMinimumHeight(60);
    // Ignoring the width hint lets the layout's stretch alone set the width, so a card does not
    // grow with its text.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(card, &QPushButton::clicked, this, [this, count] { choose(count); });
    m_cards.insert(count, card);
    return card;
}

void CheckoutInstallments::buildConfigured()
{
    QList<int> parts = m_settings.parts();
    // std::unique drops only neighbouring duplicates, so the sort must come first. Settings of {6,
    // 3, 3} become {3, 6}, and m_counts becomes {1, 3, 6}.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    m_counts = QList<int>{1} + parts;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *first = new QGridLayout;
    first->addWidget(addCard(m_counts.at(0)), 0, 0);
    if (m_counts.size() > 1)
        first->addWidget(addCard(m_counts.at(1)), 0, 1);
    // With two counts or fewer there is nothing to unfold and m_more stays null, which
    // refreshConfigured() and focusOrder() check for.
    if (m_counts.size() > 2) {
        m_more = new QPushButton(this);
        m_more->setObjectName(QStringLiteral("installments_more_button"));
        setButtonKind(m_more, ButtonKind::outlined);
        m_more->setAutoDefault(false);
        connect(m_more, &QPushButton::clicked, this, [this] {
            m_showMore = !m_showMore;
            refreshConfigured();
        });
        first->addWidget(m_more, 0, 2);
    }
    first->setColumnStretch(0, 3);
    first->setColumnStretch(1, 3);
    first->setColumnStretch(2, 2);
    layout->addLayout(first);
    m_extra = new QWidget(this);
    auto *extra = new QGridLayout(m_extra);
    extra->setContentsMargins(0, 0, 0, 0);
    // Three cards to a row: index 5 lands in row 1, column 0. The layout moves each card into
    // m_extra, so hiding m_extra hides them together.
    for (qsizetype i = 2; i < m_counts.size(); ++i)
        extra->addWidget(addCard(m_counts.at(i)), int(i - 2) / 3, int(i - 2) % 3);
    layout->addWidget(m_extra);
}

void CheckoutInstallments::buildFixed()
{
    m_counts.clear();
    for (int count = 1; count <= fixedCountsShown; ++count)
        m_counts.append(count);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    first->addWidget(addCard(1), 1);
    first->addWidget(addCard(2), 1);
    m_more = new QPushButton(this);
    m_more->setObjectName(QStringLiteral("installments_more_button"));
    setButtonKind(m_more, ButtonKind::outlined);
    m_more->setAutoDefault(false);
    connect(m_more, &QPushButton::clicked, this, [this] {
        // Negates what is on screen, not the flag alone. With 6 chosen and the flag false the
        // section is already open; the flag stays false, so going back to 1 or 2 folds it.
        m_showMore = !(m_showMore || m_selected > 2);
        refreshFixed();
    });
    first->addWidget(m_more);
    layout->addLayout(first);

    m_extra = new QWidget(this);
    auto *extra = new QVBoxLayout(m_extra);
    extra->setContentsMargins(0, 0, 0, 0);
    for (const auto &[from, to] : {std::pair{3, 6}, std::pair{7, 12}}) {
        auto *row = new QHBoxLayout;
        for (int count = from; count <= to; ++count)
            row->addWidget(addCard(count), 1);
        extra->addLayout(row);
    }
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(new QLabel(QStringLiteral("Outro número de parcelas:"), m_extra));
    m_custom = new QLineEdit(m_extra);
    m_custom->setObjectName(QStringLiteral("installments_custom_input"));
    m_custom->setPlaceholderText(QStringLiteral("13\u201399"));
    m_custom->setMaxLength(2);
    m_custom->setFixedWidth(80);
    // Empty text and a single digit must pass, or 13 could not be typed digit by digit. The range
    // itself is checked in onCustomEdited().
    m_custom->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_custom));
    // textEdited fires for the user's typing only, so the clear() calls in choose() and reset() do
    // not come back through onCustomEdited().
    connect(m_custom, &QLineEdit::textEdited, this, &CheckoutInstallments::onCustomEdited);
    customRow->addWidget(m_custom);
    customRow->addWidget(new QLabel(QStringLiteral("x"), m_extra));
    customRow->addStretch(1);
    extra->addLayout(customRow);
    layout->addWidget(m_extra);

    // Placed outside m_extra, so the summary also shows for 2 instalments while the extra counts
    // are folded.
    m_summary = new QWidget(this);
    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(m_summary);
    icon->setPixmap(appIcon(QStringLiteral("credit_card"), paymentMarkColor()).pixmap(18, 18));
    summary->addWidget(icon);
    m_summaryText = new QLabel(m_summary);
    m_summaryText->setObjectName(QStringLiteral("installment_value_text"));
    setTextRole(m_summaryText, TextRole::titleSmall);
    summary->addWidget(m_summaryText, 1);
    layout->addWidget(m_summary);
}

void CheckoutInstallments::refresh(PaymentMethod method,
                                   double received,
                                   double netTotal,
                                   bool idle)
{
    m_creditCard = method == PaymentMethod::creditCard;
    m_received = received;
    m_netTotal = netTotal;
    m_idle = idle;
    if (m_configured)
        refreshConfigured();
    else
        refreshFixed();
}

void CheckoutInstallments::refreshConfigured()
{
    const double minimum = m_settings.minimum();
    // The net total decides whether the choice shows at all, the amount being paid which counts it
    // offers. With a minimum of 100, a net total of 250 and 80 being paid, only the first card
    // appears.
    setVisible(m_creditCard && m_settings.installments() && m_netTotal >= minimum);
    const bool offered = m_received >= minimum;
    // Marks 1 below the minimum, as installmentsFor() would return, but leaves m_selected alone so
    // the earlier choice returns once the amount is high enough.
    const int highlighted = offered ? m_selected : 1;
    for (qsizetype i = 0; i < m_counts.size(); ++i) {
        const int count = m_counts.at(i);
        QPushButton *card = m_cards.value(count);
        // The rounded share is for display only: 100 in 3 shows 33.33, which adds up to 99.99.
        card->setText((count == highlighted ? QStringLiteral("✓ ") : QString()) +
                      countLabel(count) + QStringLiteral("\n") + money(round2(m_received / count)));
        card->setChecked(count == highlighted);
        card->setEnabled(m_idle);
        card->setVisible(i == 0 || offered);
    }
    if (m_more) {
        m_more->setText(m_showMore ? QStringLiteral("Mais parcelas ▴")
                                   : QStringLiteral("Mais parcelas ▾"));
        m_more->setEnabled(m_idle);
        m_more->setVisible(offered);
    }
    m_extra->setVisible(offered && m_showMore);
}

void CheckoutInstallments::refreshFixed()
{
    setVisible(m_creditCard);
    for (int count : m_counts) {
        QPushButton *card = m_cards.value(count);
        QString text = (count == m_selected ? QStringLiteral("✓ ") : QString()) + countLabel(count);
        // Without an amount the card shows its count alone instead of a share of zero.
        if (m_received > 0)
            text += QStringLiteral("\n") + money(round2(m_received / count));
        card->setText(text);
        card->setChecked(count == m_selected);
    }
    // Counts above 2 sit in the folded part, so choosing one keeps it open whatever the flag says;
    // otherwise the selection would be out of sight.
    const bool unfolded = m_showMore || m_selected > 2;
    m_more->setText(unfolded ? QStringLiteral("Menos opções ▴")
                             : QStringLiteral("Mais parcelas ▾"));
    m_extra->setVisible(unfolded);
    // A custom count stands out so that its chip-less choice is seen.
    m_custom->setStyleSheet(m_selected > fixedCountsShown
                                ? QStringLiteral("QLineEdit { border: 2px solid %1; }")
                                      .arg(ApplicationTheme::current().input.focusedBorder.name())
                                : QString());
    const bool summary = m_selected > 1 && m_received > 0;
    m_summary->setVisible(summary);
    if (summary)
        m_summaryText->setText(QStringLiteral("%1x de R$ ").arg(m_selected) +
                               toBrazilianMoney(round2(m_received / m_selected)));
}

// A card replaces a typed count, so the custom field is emptied. That field exists only in the
// fixed layout.
void CheckoutInstallments::choose(int count)
{
    m_selected = count;
    if (m_custom)
        m_custom->clear();
    m_configured ? refreshConfigured() : refreshFixed();
}

// With 5 chosen, typing "2" keeps 5, "24" selects 24, and deleting back to "2" selects 1. A typed
// "5" does not select the card for 5.
void CheckoutInstallments::onCustomEdited(const QString &text)
{
    bool number = false;
    const int count = text.toInt(&number);
    if (number && count >= smallestCustomCount && count <= largestCustomCount)
        m_selected = count;
    else if (m_selected > fixedCountsShown)
        m_selected = 1;
    refreshFixed();
}

// Redraws with the amounts of the last refresh(), so a changed amount needs its own refresh()
// call.
void CheckoutInstallments::reset(bool fold)
{
    m_selected = 1;
    if (fold)
        m_showMore = false;
    if (m_custom)
        m_custom->clear();
    m_configured ? refreshConfigured() : refreshFixed();
}

int CheckoutInstallments::installmentsFor(PaymentMethod method, double value) const
{
    // The namespace is spelled out because the member of the same name hides the free function.
    // The value is the caller's, not m_received, so each payment can be checked by its own amount.
    return pellacorda::installmentsFor(m_settings, m_configured, method, value, m_selected);
}

// Counts {1, 3, 6, 10} give cards 1 and 3, the unfold button, then 6 and 10. Folded cards are
// listed too, since Qt passes over hidden widgets when tabbing.
QList<QWidget *> CheckoutInstallments::focusOrder() const
{
    QList<QWidget *> order;
    const qsizetype firstRow = std::min<qsizetype>(2, m_counts.size());
    for (qsizetype i = 0; i < firstRow; ++i)
        order.append(m_cards.value(m_counts.at(i)));
    if (m_more)
        order.append(m_more);
    for (qsizetype i = firstRow; i < m_counts.size(); ++i)
        order.append(m_cards.value(m_counts.at(i)));
    if (m_custom)
        order.append(m_custom);
    return order;
}

} // namespace pellacorda
