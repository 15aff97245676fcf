#pragma once

// Cash sessions, movements and booked sales written straight into a test database, as the
// program's other writers leave them: a session opened by another window, a sale the sale store
// booked into the drawer, the reversal of a cancelled sale.
#include "core/storage/sqlite_row.h"
#include "core/utils/money.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/pdv/domain/sale.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pellacorda::fixtures {

inline TimePoint at(const char *localIso)
{
    return *parseIsoTimestamp(QString::fromLatin1(localIso));
}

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

inline void insertRow(TestDatabase &database, const char *table, const nlohmann::ordered_json &row)
{
    std::string columns;
    std::string values;
    for (const auto &[column, value] : row.items()) {
        columns += (columns.empty() ? "" : ", ") + column;
        values += values.empty() ? "?" : ", ?";
    }
    SQLite::Statement insert(database.database(), std::string("INSERT INTO ") + table + " (" +
                                                      columns + ") VALUES (" + values + ")");
    SqliteRow::bindAll(insert, row);
    insert.exec();
}

inline void storeSession(TestDatabase &database, const CashSession &session)
{
    insertRow(database, "cash_session", session.toMap());
    for (const CashMovement &movement : session.movements())
        insertRow(database, "cash_movement", movement.toMap());
}

inline void storeMovement(TestDatabase &database, const CashMovement &movement)
{
    insertRow(database, "cash_movement", movement.toMap());
}

// Books a sale into the session as the sale store does: a receipt number, then one movement per
// payment of what it kept, the change taken off the cash payments in order. Gives the number.
inline qint64 bookSale(TestDatabase &database,
                       const QString &sessionId,
                       const Sale &sale,
                       TimePoint bookedAt = at("2026-03-05T10:00:00.000"))
{
    insertRow(database, "sale_receipt_number", {{"sale_id", sale.id().toStdString()}});
    const qint64 number = database.database().getLastInsertRowid();
    double changeLeft = sale.changeAmount();
    int index = 0;
    for (const SalePayment &payment : sale.payments()) {
        double kept = payment.value();
        if (payment.method() == PaymentMethod::cash && changeLeft > 0) {
            const double taken = std::min(changeLeft, kept);
            changeLeft -= taken;
            kept -= taken;
        }
        kept = round2(kept);
        if (kept <= 0)
            continue;
        storeMovement(database,
                      CashMovement({.id = sale.id() + QStringLiteral("-m%1").arg(index++),
                                    .sessionId = sessionId,
                                    .type = CashMovementType::sale,
                                    .amount = kept,
                                    .paymentMethod = payment.method(),
                                    .reason = QStringLiteral("Venda #") + sale.id().left(8),
                                    .referenceId = sale.id(),
                                    .createdAt = bookedAt}));
    }
    return number;
}

// The reversal of each of the sale's movements in the session, as a cancellation writes them.
inline void reverseSale(TestDatabase &database,
                        const QString &sessionId,
                        const QString &saleId,
                        TimePoint reversedAt = at("2026-03-05T11:00:00.000"))
{
    SQLite::Statement movements(database.database(),
                                "SELECT id, amount, payment_method FROM cash_movement "
                                "WHERE session_id = ? AND reference_id = ? AND type = 'sale'");
    movements.bind(1, sessionId.toStdString());
    movements.bind(2, saleId.toStdString());
    QList<CashMovement> reversals;
    while (movements.executeStep()) {
        const QString id = QString::fromStdString(movements.getColumn(0).getString());
        reversals.append(CashMovement({
            .id = QStringLiteral("[\"saleCancellation\",\"%1\"]").arg(id),
            .sessionId = sessionId,
            .type = CashMovementType::saleCancellation,
            .amount = movements.getColumn(1).getDouble(),
            .paymentMethod =
                paymentMethodFromString(QString::fromStdString(movements.getColumn(2).getString())),
            .reason = QStringLiteral("Cliente desistiu"),
            .reversesMovementId = id,
            .auditSource = QStringLiteral("sale_cancellation"),
            .referenceId = saleId,
            .createdAt = reversedAt,
        }));
    }
    for (const CashMovement &reversal : reversals)
        storeMovement(database, reversal);
}

} // namespace pellacorda::fixtures
