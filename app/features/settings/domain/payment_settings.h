#pragma once

#include "core/domain/payment_method.h"

#include <QList>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace pellacorda {

// Every field of the checkout's payment options, in their JSON order. The lists that stand for
// sets hold no repeats and keep the order members were added in.
struct PaymentSettingsFields
{
    QList<PaymentMethod> order{};  // the checkout's method buttons, each method once
    QList<PaymentMethod> active{}; // the methods offered
    bool installments = false;     // credit-card instalments are offered
    QList<int> parts{};            // instalment counts offered besides one payment, 2 to 99
    double minimum = 10.0;         // instalments only for amounts from this many reais
    QStringList extras{};          // the checkout's optional inputs: customer, discount, ...

    friend bool operator==(const PaymentSettingsFields &, const PaymentSettingsFields &) = default;
};

// The payment options of this computer's checkout: an immutable value. The constructor checks
// nothing; stored values are normalised by `fromJson`, and the settings dialog validates what it
// builds.
class PaymentSettings
{
public:
    explicit PaymentSettings(PaymentSettingsFields fields);

    // Cash, Pix, debit and credit card offered in that order, then food voucher, voucher and app;
    // no instalments (2 and 3 parts from 10.00 when switched on); no extras.
    static const PaymentSettings &defaults();

    // A stored object, normalised: unknown and repeated methods dropped, the missing ones appended
    // to `order` in the default order, an `active` without a method other than app replaced by
    // the default one, `minimum` 10.0 unless a finite amount not below zero, `installments` true
    // only for JSON true, `parts` only the whole counts from 2 to 99. A missing or null member
    // takes its default; a member of another kind ("minimum" not a number, a list that is not a
    // list) raises FormatError naming it.
    static PaymentSettings fromJson(const nlohmann::ordered_json &object);
    // The keys in the order order, active, installments, parts, minimum, extras; methods by name,
    // "minimum" always as a real (10.0).
    nlohmann::ordered_json toJson() const;

    const QList<PaymentMethod> &order() const { return m_fields.order; }
    const QList<PaymentMethod> &active() const { return m_fields.active; }
    bool installments() const { return m_fields.installments; }
    const QList<int> &parts() const { return m_fields.parts; }
    double minimum() const { return m_fields.minimum; }
    const QStringList &extras() const { return m_fields.extras; }
    const PaymentSettingsFields &fields() const { return m_fields; }

    friend bool operator==(const PaymentSettings &, const PaymentSettings &) = default;

private:
    PaymentSettingsFields m_fields;
};

} // namespace pellacorda
