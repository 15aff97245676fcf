#pragma once

#include "core/domain/payment_method.h"
#include "core/utils/clock.h"
#include "core/utils/stored_row.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// Every field of a payment, in order: `SalePayment({.id = ..., .method = ..., .value = ...})`.
struct SalePaymentFields
{
    QString id{};
    std::optional<QString> saleId{}; // set once the payment is bound to its sale
    PaymentMethod method = PaymentMethod::cash;
    double value = 0; // in reais
    // The stored method text as read; it takes no part in equality.
    std::optional<QString> paymentMethodId{};
    std::optional<QString> machineName{}; // card machine
    qint64 installments = 1;              // 2 or more only for credit card
};

// One payment of a sale: an immutable value checked when it is made.
class SalePayment
{
public:
    // Raises ArgumentError, in this order: "O id do pagamento não pode ser vazio." for a blank
    // id; "O valor do pagamento deve ser maior que zero." for a value that is not a finite number
    // above zero; "Parcelamento só é permitido no Cartão de Crédito." for 2 to 99 instalments in
    // another method; "O número de parcelas deve estar entre 1 e 99." outside 1 to 99.
    explicit SalePayment(SalePaymentFields fields);

    // A `payment` row. The method text is "payment_method_id", else "payment_method", else
    // "cash" (ArgumentError "ERROR_INVALID_PAYMENT_METHOD" when unknown); the value "value", else
    // "paid_value"; instalments 1 when null. A missing or mistyped column raises FormatError.
    static SalePayment fromRow(const StoredRow &row);
    // The same row as its map.
    static SalePayment fromMap(const nlohmann::ordered_json &row);
    // "id", "sale_id", "payment_method_id" (the stored text as read, else the method's),
    // "machine_name" (only when there is one), "value", "paid_value", "installments", "status"
    // (1), "created_date" (`createdAt` as local ISO text).
    nlohmann::ordered_json toMap(TimePoint createdAt) const;

    // The same payment bound to a sale.
    SalePayment copyWith(const QString &saleId) const;

    const QString &id() const { return m_fields.id; }
    const std::optional<QString> &saleId() const { return m_fields.saleId; }
    PaymentMethod method() const { return m_fields.method; }
    double value() const { return m_fields.value; }
    const std::optional<QString> &paymentMethodId() const { return m_fields.paymentMethodId; }
    const std::optional<QString> &machineName() const { return m_fields.machineName; }
    qint64 installments() const { return m_fields.installments; }
    const SalePaymentFields &fields() const { return m_fields; }

    // For logs: "SalePayment(id: p1, method: pix, value: 95.0, installments: 1)".
    QString toString() const;

    // Over id, sale id, method, value, instalments and machine name.
    friend bool operator==(const SalePayment &a, const SalePayment &b);

private:
    SalePaymentFields m_fields;
};

size_t qHash(const SalePayment &payment, size_t seed = 0) noexcept;

} // namespace pellacorda
