#pragma once

#include "core/utils/clock.h"
#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_session_status.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// Every field of a session (one shift of the drawer), in order:
// `CashSession({.id = ..., .operatorId = ..., ...})`. Amounts in reais.
struct CashSessionFields
{
    QString id{};
    QString operatorId{}; // who opened it
    QString operatorName{};
    TimePoint openedAt{};
    std::optional<TimePoint> closedAt{}; // none while open
    double initialAmount = 0;            // the float the drawer starts with
    CashSessionStatus status = CashSessionStatus::open;
    std::optional<QString> closingNotes{};
    std::optional<double> declaredCash{}; // cash counted at closing
    // Reserved columns this program never sets.
    std::optional<double> declaredPix{};
    std::optional<double> declaredCredit{};
    std::optional<double> declaredDebit{};
    QList<CashMovement> movements{}; // as the store returns them: by time, then id
};

// What closing a session sets; a field left empty is kept.
struct CashSessionClosing
{
    std::optional<TimePoint> closedAt{};
    std::optional<QString> closingNotes{};
    std::optional<double> declaredCash{};
};

// The running sums the cash expected in the drawer is made of, fed movement by movement in the
// session's order (by time, then id), not rounded. The opening movement enters none: the float
// enters through the session's initial amount.
class CashDrawerTally
{
public:
    void add(CashMovementType type, PaymentMethod method, double amount);

    double salesInCash() const { return m_salesInCash; }
    double supplies() const { return m_supplies; } // any method
    double bleeds() const { return m_bleeds; }     // any method
    double cancellationsInCash() const { return m_cancellationsInCash; }
    // Float + cash sales + supplies - bleeds - cash reversals, rounded to cents. Other methods
    // never enter the drawer.
    double expectedCash(double initialAmount) const;

private:
    double m_salesInCash = 0;
    double m_supplies = 0;
    double m_bleeds = 0;
    double m_cancellationsInCash = 0;
};

// A cash-register session: an immutable value checked when it is made.
class CashSession
{
public:
    // Raises ArgumentError, in this order: "ID da sessão não pode ser vazio.", "Operador não
    // identificado.", "Nome do operador não pode ser vazio." for blank texts; "O valor inicial do
    // caixa não pode ser negativo." for an initial amount below zero or not a finite number.
    explicit CashSession(CashSessionFields fields);

    // A `cash_session` row and the session's movements. A null initial amount reads as 0; the
    // status goes through `cashSessionStatusFromDbValue`; a missing or mistyped column raises
    // FormatError naming it.
    static CashSession fromMap(const nlohmann::ordered_json &row, QList<CashMovement> movements);
    // The 12 columns of `cash_session`, in order; absent values null.
    nlohmann::ordered_json toMap() const;

    // The closed copy: status closed with the given closing fields, everything else kept
    // (the movements too).
    CashSession copyWith(const CashSessionClosing &closing) const;

    // The tally of the movements in list order.
    CashDrawerTally drawerTally() const;
    double totalSalesInCash() const { return drawerTally().salesInCash(); }
    double totalSupplies() const { return drawerTally().supplies(); }
    double totalBleeds() const { return drawerTally().bleeds(); }
    double totalCancellationsInCash() const { return drawerTally().cancellationsInCash(); }
    double expectedCashInDrawer() const
    {
        return drawerTally().expectedCash(m_fields.initialAmount);
    }

    const QString &id() const { return m_fields.id; }
    const QString &operatorId() const { return m_fields.operatorId; }
    const QString &operatorName() const { return m_fields.operatorName; }
    TimePoint openedAt() const { return m_fields.openedAt; }
    const std::optional<TimePoint> &closedAt() const { return m_fields.closedAt; }
    double initialAmount() const { return m_fields.initialAmount; }
    CashSessionStatus status() const { return m_fields.status; }
    const std::optional<QString> &closingNotes() const { return m_fields.closingNotes; }
    const std::optional<double> &declaredCash() const { return m_fields.declaredCash; }
    const std::optional<double> &declaredPix() const { return m_fields.declaredPix; }
    const std::optional<double> &declaredCredit() const { return m_fields.declaredCredit; }
    const std::optional<double> &declaredDebit() const { return m_fields.declaredDebit; }
    const QList<CashMovement> &movements() const { return m_fields.movements; }
    const CashSessionFields &fields() const { return m_fields; }

    // Over id, operator id, status and opening time.
    friend bool operator==(const CashSession &a, const CashSession &b);

private:
    CashSessionFields m_fields;
};

size_t qHash(const CashSession &session, size_t seed = 0) noexcept;

} // namespace pellacorda
