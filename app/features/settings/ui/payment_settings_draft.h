#pragma once

#include "features/settings/domain/payment_settings.h"

#include <QString>

#include <optional>

namespace pellacorda {

// One line of the payment settings' summary: a bold lead and, when not empty, its detail.
struct SummaryRow
{
    QString lead;
    QString detail;

    // "lead • detail", or the lead alone.
    QString text() const;
};

// The payment settings dialog's working copy: taken once from the stored settings, edited freely,
// and turned into settings again only when it passes the checks of `toSettings`.
class PaymentSettingsDraft
{
public:
    explicit PaymentSettingsDraft(const PaymentSettings &stored);

    const PaymentSettingsFields &fields() const { return m_fields; }
    const QString &minimumText() const { return m_minimumText; }

    // Whether credit card is offered, which the instalment controls need.
    bool creditOffered() const;
    // The methods of the order that are offered, in that order.
    QList<PaymentMethod> activeInOrder() const;
    QList<PaymentMethod> inactiveInOrder() const;
    // The allowed counts from lowest to highest.
    QList<int> sortedParts() const;
    // The allowed counts above the chips' 2 to 6, as "12x, 24x".
    QString countsBeyondChips() const;

    void setActive(PaymentMethod method, bool active);
    // Moves the method at `from` of the order to `to`.
    void move(int from, int to);
    void setInstallments(bool on);
    void setPartAllowed(int count, bool allowed);
    void setExtra(const QString &key, bool on);
    void setMinimumText(const QString &text);

    // Active methods; instalments ("2x, 3x (sem juros) • Mínimo R$ " and the amount as typed, or
    // "Desativado"); inactive methods with Boleto and Transferência.
    QList<SummaryRow> summary() const;

    // The settings to store, or none when the minimum is not a finite amount from zero (a comma
    // is the decimal separator, and nothing groups thousands), no method but App is offered, or
    // instalments are on without a count.
    std::optional<PaymentSettings> toSettings() const;

private:
    PaymentSettingsFields m_fields;
    QString m_minimumText;
};

} // namespace pellacorda
