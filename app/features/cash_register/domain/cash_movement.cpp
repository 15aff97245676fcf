/*
 * Holds one cash drawer movement as a checked value, turns it into and out of a JSON row, and
 * gives the texts shown for it. Rows read back pass through the same constructor as new movements,
 * so the constructor's checks cover both. Equality and hash work on a subset of the fields and
 * have to change together. A free function at the end numbers the sales found in a list of
 * movements.
 */
#include "features/cash_register/domain/cash_movement.h"

#include "core/domain/errors.h"
#include "core/utils/decimal_text.h"
#include "core/utils/json_row.h"
#include "core/utils/value_hash.h"

#include <algorithm>
#include <cmath>

namespace pellacorda {

// The checks read `m_fields`, since the parameter has already been moved from. Trimming serves the
// test alone: an id with outer spaces is accepted and stored unchanged.
CashMovement::CashMovement(CashMovementFields fields) : m_fields(std::move(fields))
{
    if (m_fields.id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("O id da movimentação não pode ser vazio."));
    if (m_fields.sessionId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("O id da sessão não pode ser vazio."));
    // `isfinite` turns away NaN and infinity; infinity would otherwise pass the comparison with
    // zero.
    if (!std::isfinite(m_fields.amount) || !(m_fields.amount > 0))
        throw ArgumentError(QStringLiteral("O valor da movimentação deve ser maior que zero."));
}

CashMovement CashMovement::fromMap(const nlohmann::ordered_json &row)
{
    const JsonRow::Reader read(row, QStringLiteral("da movimentação de caixa"));
    // A row without a payment method counts as cash.
    const std::optional<QString> method = read.text({"payment_method"});
    return CashMovement({
        .id = read.requiredText({"id"}),
        .sessionId = read.requiredText({"session_id"}),
        .type = cashMovementTypeFromDbValue(read.requiredText({"type"})),
        .amount = read.requiredNumber({"amount"}),
        .paymentMethod = method ? paymentMethodFromString(*method) : PaymentMethod::cash,
        .paymentLabel = read.text({"payment_label"}),
        .reason = read.text({"reason"}),
        .categoryId = read.text({"category_id"}),
        .categoryName = read.text({"category_name"}),
        .reversesMovementId = read.text({"reverses_movement_id"}),
        .operatorId = read.text({"operator_id"}),
        .operatorName = read.text({"operator_name"}),
        .authorizedBy = read.text({"authorized_by"}),
        .authorizedByName = read.text({"authorized_by_name"}),
        .auditSource = read.text({"audit_source"}),
        .receiptNumber = read.integer({"receipt_number"}),
        .referenceId = read.text({"reference_id"}),
        .createdAt = read.requiredTimestamp({"created_at"}),
    });
}

// Absent optional fields keep their key, so each row has the same keys in the order listed.
// `receipt_number`, which `fromMap` reads, is not among them.
nlohmann::ordered_json CashMovement::toMap() const
{
    using JsonRow::textOrNull;
    const CashMovementFields &f = m_fields;
    return {
        {"id", f.id.toStdString()},
        {"session_id", f.sessionId.toStdString()},
        {"type", cashMovementTypeName(f.type).toStdString()},
        {"amount", f.amount},
        {"payment_method", paymentMethodName(f.paymentMethod).toStdString()},
        {"payment_label", textOrNull(f.paymentLabel)},
        {"reason", textOrNull(f.reason)},
        {"category_id", textOrNull(f.categoryId)},
        {"category_name", textOrNull(f.categoryName)},
        {"audit_source", textOrNull(f.auditSource)},
        {"authorized_by_name", textOrNull(f.authorizedByName)},
        {"authorized_by", textOrNull(f.authorizedBy)},
        {"operator_name", textOrNull(f.operatorName)},
        {"operator_id", textOrNull(f.operatorId)},
        {"reverses_movement_id", textOrNull(f.reversesMovementId)},
        {"reference_id", textOrNull(f.referenceId)},
        {"created_at", localIsoTimestamp(f.createdAt).toStdString()},
    };
}

// Without a category the reason is returned as stored, untrimmed and possibly absent. With
// category "Limpeza", a reason " Limpeza " gives just "Limpeza", while "sabão" gives "Limpeza •
// sabão".
std::optional<QString> CashMovement::description() const
{
    if (!m_fields.categoryName)
        return m_fields.reason;
    const QString &category = *m_fields.categoryName;
    const QString reason = m_fields.reason.value_or(QString()).trimmed();
    if (reason.isEmpty() || reason == category)
        return category;
    return category + QStringLiteral(" • ") + reason;
}

QString CashMovement::paymentDisplayName() const
{
    // Only app payments show their label: " Entrega " becomes "App - Entrega". A missing or blank
    // label falls through to the method's general label.
    if (m_fields.paymentMethod == PaymentMethod::app) {
        const QString label = m_fields.paymentLabel.value_or(QString()).trimmed();
        if (!label.isEmpty())
            return QStringLiteral("App - ") + label;
    }
    return paymentMethodLabel(m_fields.paymentMethod);
}

QString CashMovement::toString() const
{
    return QStringLiteral("CashMovement(id: ") + m_fields.id + QStringLiteral(", type: ") +
           cashMovementTypeName(m_fields.type) + QStringLiteral(", amount: ") +
           shortestRealText(m_fields.amount) + QStringLiteral(", method: ") +
           paymentMethodName(m_fields.paymentMethod) + QLatin1Char(')');
}

// Movements that differ only in reason, category, operator or receipt number compare equal.
// Amounts are compared exactly, without tolerance.
bool operator==(const CashMovement &a, const CashMovement &b)
{
    const CashMovementFields &x = a.m_fields;
    const CashMovementFields &y = b.m_fields;
    return x.id == y.id && x.sessionId == y.sessionId && x.type == y.type && x.amount == y.amount &&
           x.paymentMethod == y.paymentMethod && x.createdAt == y.createdAt;
}

// Every field hashed here must also be compared by `operator==`, or equal movements could land in
// different buckets. Leaving out `createdAt` merely allows collisions.
size_t qHash(const CashMovement &movement, size_t seed) noexcept
{
    return hashFields(seed, movement.id(), movement.sessionId(), int(movement.type()),
                      movement.amount(), int(movement.paymentMethod()));
}

// Movements sharing a reference belong to one sale and get one number, counted from 1 by each
// sale's earliest movement. With A and B both referring to S1, then C without a reference, the
// result is A 1, B 1, C 2. Movements of other types are absent from the result.
QHash<QString, int> saleNumbersByMovement(const QList<CashMovement> &movements)
{
    // These pointers refer into `movements`, which stays unchanged throughout the call.
    QList<const CashMovement *> sales;
    for (const CashMovement &movement : movements) {
        if (movement.type() == CashMovementType::sale)
            sales.append(&movement);
    }
    std::stable_sort(sales.begin(), sales.end(), [](const CashMovement *a, const CashMovement *b) {
        if (a->createdAt() != b->createdAt())
            return a->createdAt() < b->createdAt();
        // The id settles equal times, so the numbering doesn't depend on the order of the input
        // list.
        return a->id() < b->id();
    });
    QHash<QString, int> numberOfSale;
    QHash<QString, int> numberOfMovement;
    for (const CashMovement *movement : sales) {
        // A movement without a reference stands as its own sale under its own id.
        const QString sale = movement->referenceId().value_or(movement->id());
        const auto known = numberOfSale.constFind(sale);
        // The size is taken before the insertion, so the first sale gets 0 + 1 = 1.
        const int number = known != numberOfSale.cend()
                               ? *known
                               : *numberOfSale.insert(sale, int(numberOfSale.size()) + 1);
        numberOfMovement.insert(movement->id(), number);
    }
    return numberOfMovement;
}

} // namespace pellacorda
