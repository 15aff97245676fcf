/*
 * Keeps the options under edit apart from any widget: setters change the fields, and the queries
 * and the summary are worked out from them on each call. `order` alone decides the sequence shown,
 * as `active` merely records membership. The minimum lives as typed text until `toSettings` parses
 * it, so `m_fields.minimum` keeps the stored amount meanwhile.
 */
#include "features/settings/ui/payment_settings_draft.h"

#include "core/domain/payment_method_look.h"
#include "core/utils/money.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

QString labelsOf(const QList<PaymentMethod> &methods)
{
    QStringList labels;
    for (PaymentMethod method : methods)
        labels.append(paymentMethodLook(method).label);
    return labels.join(QStringLiteral(", "));
}

QString countsOf(const QList<int> &counts)
{
    QStringList texts;
    for (int count : counts)
        texts.append(QStringLiteral("%1x").arg(count));
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString SummaryRow::text() const
{
    return detail.isEmpty() ? lead : lead + QStringLiteral(" • ") + detail;
}

// A stored 10.0 is shown as "10,00", a form `toSettings` reads back.
PaymentSettingsDraft::PaymentSettingsDraft(const PaymentSettings &stored)
    : m_fields(stored.fields())
    , m_minimumText(fixedTwoDecimals(stored.minimum()).replace(QLatin1Char('.'), QLatin1Char(',')))
{
}

bool PaymentSettingsDraft::creditOffered() const
{
    return m_fields.active.contains(PaymentMethod::creditCard);
}

QList<PaymentMethod> PaymentSettingsDraft::activeInOrder() const
{
    QList<PaymentMethod> methods;
    // Walking `order` matters: with cash, Pix and debit offered, switching cash off and on leaves
    // `active` as Pix, debit, cash, yet this still returns them in the order's sequence.
    for (PaymentMethod method : m_fields.order) {
        if (m_fields.active.contains(method))
            methods.append(method);
    }
    return methods;
}

QList<PaymentMethod> PaymentSettingsDraft::inactiveInOrder() const
{
    QList<PaymentMethod> methods;
    for (PaymentMethod method : m_fields.order) {
        if (!m_fields.active.contains(method))
            methods.append(method);
    }
    return methods;
}

QList<int> PaymentSettingsDraft::sortedParts() const
{
    QList<int> parts = m_fields.parts;
    std::sort(parts.begin(), parts.end());
    return parts;
}

QString PaymentSettingsDraft::countsBeyondChips() const
{
    QList<int> beyond = sortedParts();
    // 6 is the highest chip of the instalment panel; parts 24, 2, 12 give "12x, 24x".
    beyond.removeIf([](int count) { return count <= 6; });
    return countsOf(beyond);
}

void PaymentSettingsDraft::setActive(PaymentMethod method, bool active)
{
    if (active && !m_fields.active.contains(method))
        m_fields.active.append(method);
    if (!active)
        m_fields.active.removeAll(method);
}

void PaymentSettingsDraft::move(int from, int to)
{
    const int last = int(m_fields.order.size()) - 1;
    // With an empty order `last` is -1, so each `from` is refused before `std::clamp` could get an
    // upper bound below its lower one. A target past the end becomes the last place: of seven
    // methods, 9 becomes 6.
    if (from < 0 || from > last)
        return;
    m_fields.order.move(from, std::clamp(to, 0, last));
}

void PaymentSettingsDraft::setInstallments(bool on)
{
    m_fields.installments = on;
}

void PaymentSettingsDraft::setPartAllowed(int count, bool allowed)
{
    // The count is taken as given; the chips and the dialog that supply it keep it within 2 to 99.
    if (allowed && !m_fields.parts.contains(count))
        m_fields.parts.append(count);
    if (!allowed)
        m_fields.parts.removeAll(count);
}

void PaymentSettingsDraft::setExtra(const QString &key, bool on)
{
    if (on && !m_fields.extras.contains(key))
        m_fields.extras.append(key);
    if (!on)
        m_fields.extras.removeAll(key);
}

void PaymentSettingsDraft::setMinimumText(const QString &text)
{
    m_minimumText = text;
}

QList<SummaryRow> PaymentSettingsDraft::summary() const
{
    const QList<PaymentMethod> active = activeInOrder();
    const QList<PaymentMethod> inactive = inactiveInOrder();
    QString installments = QStringLiteral("Desativado");
    // `installments` may still be true after credit card was switched off, so both are tested.
    if (creditOffered() && m_fields.installments) {
        installments =
            countsOf(sortedParts()) + QStringLiteral(" (sem juros) • Mínimo R$ ") + m_minimumText;
    }
    QString inactiveLabels = labelsOf(inactive);
    if (!inactiveLabels.isEmpty())
        inactiveLabels += QStringLiteral(", ");
    // These two are fixed text and not taken from the order, hence the 2 added to the count below:
    // with every method active the row still counts 2.
    inactiveLabels += QStringLiteral("Boleto, Transferência");
    return {
        {QStringLiteral("Formas ativas: %1").arg(active.size()), labelsOf(active)},
        {QStringLiteral("Parcelamento"), installments},
        {QStringLiteral("Formas inativas: %1").arg(inactive.size() + 2), inactiveLabels},
    };
}

std::optional<PaymentSettings> PaymentSettingsDraft::toSettings() const
{
    QString text = m_minimumText;
    // "10,50" parses as 10.5, but "1.234,50" turns into "1.234.50" and is refused.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool parsed = false;
    const double minimum = text.toDouble(&parsed);
    const bool offersMethod =
        std::any_of(m_fields.active.cbegin(), m_fields.active.cend(),
                    [](PaymentMethod method) { return method != PaymentMethod::app; });
    if (!parsed || !std::isfinite(minimum) || minimum < 0 || !offersMethod ||
        (m_fields.installments && m_fields.parts.isEmpty()))
        return std::nullopt;
    PaymentSettingsFields fields = m_fields;
    fields.minimum = minimum + 0.0; // "-0" is zero, not a signed zero
    return PaymentSettings(fields);
}

} // namespace pellacorda
