/*
 * Builds, checks, stores and compares one payment of a sale. Rows read through fromMap or fromRow
 * and copies made by copyWith all end in the constructor, so none skips its checks. The method is
 * held twice, as the enum the rules use and as the text read from the row, so that toMap can write
 * that text back unchanged.
 */
#include "features/pdv/domain/sale_payment.h"

#include "core/domain/errors.h"
#include "core/utils/decimal_text.h"
#include "core/utils/json_row.h"
#include "core/utils/value_hash.h"

#include <cmath>

namespace pellacorda {

SalePayment::SalePayment(SalePaymentFields fields) : m_fields(std::move(fields))
{
    if (m_fields.id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("O id do pagamento não pode ser vazio."));
    if (!std::isfinite(m_fields.value) || !(m_fields.value > 0))
        throw ArgumentError(QStringLiteral("O valor do pagamento deve ser maior que zero."));
    const qint64 installments = m_fields.installments;
    // The range is part of this test so that each mistake gets its own message: 3 instalments in
    // cash are refused for the method, while 100 in cash fall to the range check below.
    if (installments >= 2 && installments <= 99 && m_fields.method != PaymentMethod::creditCard)
        throw ArgumentError(QStringLiteral("Parcelamento só é permitido no Cartão de Crédito."));
    if (installments < 1 || installments > 99)
        throw ArgumentError(QStringLiteral("O número de parcelas deve estar entre 1 e 99."));
}

SalePayment SalePayment::fromMap(const nlohmann::ordered_json &row)
{
    return fromRow(JsonRow::MapRow(row));
}

SalePayment SalePayment::fromRow(const StoredRow &row)
{
    const StoredRowReader read(row, QStringLiteral("do pagamento"));
    // Feeds the enum only. The raw text is kept below from "payment_method_id" alone, so a row
    // that has just "payment_method" leaves it empty and toMap writes the enum's name instead.
    const QString methodText =
        read.text({"payment_method_id", "payment_method"}).value_or(QStringLiteral("cash"));
    return SalePayment({
        .id = read.requiredText({"id"}),
        .saleId = read.text({"sale_id"}),
        .method = paymentMethodFromString(methodText),
        .value = read.requiredNumber({"value", "paid_value"}),
        .paymentMethodId = read.text({"payment_method_id"}),
        .machineName = read.text({"machine_name"}),
        .installments = read.integer({"installments"}).value_or(1),
    });
}

// The payment holds no creation time of its own, so the caller supplies it at each write.
nlohmann::ordered_json SalePayment::toMap(TimePoint createdAt) const
{
    nlohmann::ordered_json row = {
        {"id", m_fields.id.toStdString()},
        {"sale_id", JsonRow::textOrNull(m_fields.saleId)},
        {"payment_method_id",
         m_fields.paymentMethodId.value_or(paymentMethodName(m_fields.method)).toStdString()},
    };
    // Without a machine the key is left out altogether, not written as null.
    if (m_fields.machineName)
        row["machine_name"] = m_fields.machineName->toStdString();
    // One amount under both names that fromRow accepts, so they must not drift apart.
    row["value"] = m_fields.value;
    row["paid_value"] = m_fields.value;
    row["installments"] = m_fields.installments;
    row["status"] = 1;
    row["created_date"] = localIsoTimestamp(createdAt).toStdString();
    return row;
}

// The stored method text and the machine name go along with the copy; only the sale id changes.
SalePayment SalePayment::copyWith(const QString &saleId) const
{
    SalePaymentFields fields = m_fields;
    fields.saleId = saleId;
    return SalePayment(std::move(fields));
}

QString SalePayment::toString() const
{
    return QStringLiteral("SalePayment(id: ") + m_fields.id + QStringLiteral(", method: ") +
           paymentMethodName(m_fields.method) + QStringLiteral(", value: ") +
           shortestRealText(m_fields.value) + QStringLiteral(", installments: ") +
           QString::number(m_fields.installments) + QLatin1Char(')');
}

// A bound payment differs from its unbound original, since the sale id counts. Two payments that
// differ only in stored method text are equal, though toMap may write different rows for them.
bool operator==(const SalePayment &a, const SalePayment &b)
{
    const SalePaymentFields &x = a.m_fields;
    const SalePaymentFields &y = b.m_fields;
    return x.id == y.id && x.saleId == y.saleId && x.method == y.method && x.value == y.value &&
           x.installments == y.installments && x.machineName == y.machineName;
}

// Leaves out the stored method text as equality does; adding it here alone would give equal
// payments different hashes.
size_t qHash(const SalePayment &payment, size_t seed) noexcept
{
    return hashFields(seed, payment.id(), payment.saleId(), int(payment.method()), payment.value(),
                      payment.installments(), payment.machineName());
}

} // namespace pellacorda
