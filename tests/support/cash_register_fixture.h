/*
 * Builds sessions and movements with ready defaults and inserts them as rows, without passing
 * through the cash register's repository or service. The builders only make objects in memory;
 * nothing reaches the database until a store function is given the result. A movement is tied to
 * its session by the id text alone.
 */
#pragma once

// Cash sessions and movements written straight into a database, as other writers leave them: a
// session opened by another window or an earlier run, a movement the sale store booked.
#include "core/storage/row_maps.h"
#include "features/cash_register/domain/cash_session.h"

namespace pellacorda::fixtures {

// The text must be one that parseIsoTimestamp accepts, as its result is dereferenced unchecked.
inline TimePoint at(const char *localIso)
{
    return *parseIsoTimestamp(QString::fromLatin1(localIso));
}

// Status and closing time are set independently: a closed session needs both passed, since
// `closedAt` stays empty by default whatever the status.
inline CashSession cashSession(const QString &id,
                               CashSessionStatus status = CashSessionStatus::open,
                               TimePoint openedAt = at("2026-03-05T08:00:00.000"),
                               std::optional<TimePoint> closedAt = std::nullopt,
                               double initialAmount = 100)
{
    return CashSession({
        .id = id,
        .operatorId = QStringLiteral("op-9"),
        .operatorName = QStringLiteral("Caixa Antigo"),
        .openedAt = openedAt,
        .closedAt = closedAt,
        .initialAmount = initialAmount,
        .status = status,
    });
}

// Movements left at the default time all share it, one hour after the default opening, so pass
// `createdAt` where their order matters.
inline CashMovement cashMovement(const QString &id,
                                 const QString &sessionId,
                                 CashMovementType type,
                                 double amount,
                                 PaymentMethod method = PaymentMethod::cash,
                                 TimePoint createdAt = at("2026-03-05T09:00:00.000"))
{
    return CashMovement({.id = id,
                         .sessionId = sessionId,
                         .type = type,
                         .amount = amount,
                         .paymentMethod = method,
                         .createdAt = createdAt});
}

inline void storeSession(DatabaseService &database, const CashSession &session)
{
    // The session row goes in first, so the movements that follow name a session already stored.
    insertRow(database, "cash_session", session.toMap());
    for (const CashMovement &movement : session.movements())
        insertRow(database, "cash_movement", movement.toMap());
}

inline void storeMovement(DatabaseService &database, const CashMovement &movement)
{
    insertRow(database, "cash_movement", movement.toMap());
}

} // namespace pellacorda::fixtures
