#pragma once

#include "core/domain/payment_method.h"
#include "core/utils/clock.h"
#include "features/cash_register/domain/cash_movement_type.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace pellacorda {

// Every field of a movement, in order: `CashMovement({.id = ..., .sessionId = ..., ...})`.
// Left out, `createdAt` is the system clock's now to the microsecond; callers that hold a clock
// pass its time.
struct CashMovementFields
{
    QString id{}; // a UUID, or the reversal key of a cancelled sale's movement
    QString sessionId{};
    CashMovementType type = CashMovementType::sale;
    double amount = 0;                                 // always positive; the type gives the sign
    PaymentMethod paymentMethod = PaymentMethod::cash; // cash for opening, supply and bleed
    std::optional<QString> paymentLabel{};             // the app name of an app payment
    // "Fundo de troco inicial", the supply reason, the bleed note, "Venda #…" for a sale, the
    // cancellation reason.
    std::optional<QString> reason{};
    std::optional<QString> categoryId{};   // bleed category
    std::optional<QString> categoryName{}; // as it was when the bleed was stored
    std::optional<QString> reversesMovementId{};
    std::optional<QString> operatorId{};
    std::optional<QString> operatorName{};
    std::optional<QString> authorizedBy{}; // the administrator who authorised a reversal
    std::optional<QString> authorizedByName{};
    std::optional<QString> auditSource{};  // where a reversal came from
    std::optional<qint64> receiptNumber{}; // read through a join, never written
    std::optional<QString> referenceId{};  // the sale of a sale or reversal movement
    TimePoint createdAt =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
};

// One movement of a cash session: an immutable value checked when it is made.
class CashMovement
{
public:
    // Raises ArgumentError, in this order: "O id da movimentação não pode ser vazio.",
    // "O id da sessão não pode ser vazio." for blank ids; "O valor da movimentação deve ser maior
    // que zero." for an amount that is not a finite number above zero.
    explicit CashMovement(CashMovementFields fields);

    // A `cash_movement` row (with "receipt_number" from its join). A null "payment_method" reads
    // as cash; an unknown method or type raises ArgumentError; a missing or mistyped column
    // raises FormatError naming it.
    static CashMovement fromMap(const nlohmann::ordered_json &row);
    // The 17 columns of `cash_movement` in the table's own order (not the fields'); absent values
    // null; the receipt number is never written.
    nlohmann::ordered_json toMap() const;

    // The reason as stored without a category; with one, "category • reason" (the reason
    // trimmed), or the category alone when the reason is blank or repeats it.
    std::optional<QString> description() const;
    // "App - " + the trimmed label for a labelled app payment, else the method's label.
    QString paymentDisplayName() const;

    const QString &id() const { return m_fields.id; }
    const QString &sessionId() const { return m_fields.sessionId; }
    CashMovementType type() const { return m_fields.type; }
    double amount() const { return m_fields.amount; }
    PaymentMethod paymentMethod() const { return m_fields.paymentMethod; }
    const std::optional<QString> &paymentLabel() const { return m_fields.paymentLabel; }
    const std::optional<QString> &reason() const { return m_fields.reason; }
    const std::optional<QString> &categoryId() const { return m_fields.categoryId; }
    const std::optional<QString> &categoryName() const { return m_fields.categoryName; }
    const std::optional<QString> &reversesMovementId() const { return m_fields.reversesMovementId; }
    const std::optional<QString> &operatorId() const { return m_fields.operatorId; }
    const std::optional<QString> &operatorName() const { return m_fields.operatorName; }
    const std::optional<QString> &authorizedBy() const { return m_fields.authorizedBy; }
    const std::optional<QString> &authorizedByName() const { return m_fields.authorizedByName; }
    const std::optional<QString> &auditSource() const { return m_fields.auditSource; }
    const std::optional<qint64> &receiptNumber() const { return m_fields.receiptNumber; }
    const std::optional<QString> &referenceId() const { return m_fields.referenceId; }
    TimePoint createdAt() const { return m_fields.createdAt; }
    const CashMovementFields &fields() const { return m_fields; }

    // For logs: "CashMovement(id: m1, type: sale, amount: 30.1, method: cash)".
    QString toString() const;

    // Over id, session, type, amount, method and time.
    friend bool operator==(const CashMovement &a, const CashMovement &b);

private:
    CashMovementFields m_fields;
};

// Over the fields of operator== except the time.
size_t qHash(const CashMovement &movement, size_t seed = 0) noexcept;

// The number of each sale within a session, keyed by movement id: sale movements in time order
// (equal times by id), one number per sale (its reference id, else the movement's own id), from
// 1. The payments of one sale share its number; other movements have none.
QHash<QString, int> saleNumbersByMovement(const QList<CashMovement> &movements);

} // namespace pellacorda
