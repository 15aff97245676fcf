/*
 * Lets ticket tests put sales and kitchen tickets into the database by direct SQL and then drive
 * the repository over the same rows. insertTicket() writes the sale and its ticket, the repository
 * works on them at the time held in `now`, and valueOf() reads single values back. The setup does
 * not pass through the repository, so a test may store a payload that no ProductionOrder produced.
 */
#pragma once

// A kitchen-ticket store over a database file of its own, with a clock the test sets, and the
// raw rows the ticket tests write and read around it.
#include "features/pdv/domain/production_order.h"
#include "features/pdv/infrastructure/sqlite_production_order_repository.h"
#include "support/test_database.h"

#include <QDateTime>

#include <SQLiteCpp/Statement.h>

#include <string>

namespace pellacorda::fixtures {

// Reads the parts as wall-clock time in the computer's own zone, so 14:05 stays 14:05 locally
// wherever the test runs, though the instant differs. Finer parts than seconds are added by the
// caller.
inline TimePoint localTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    return TimePoint(std::chrono::milliseconds(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch()));
}

inline ProductionOrder sampleProductionOrder(const QString &saleId)
{
    // The sale time is 14:05:07.123456, under a second before the ticket's 14:05:08. The second
    // item differs on purpose-relevant points: an empty code and the fractional quantity 0.5.
    return ProductionOrder({
        .saleId = saleId,
        .companyName = QStringLiteral("Lanchonete Boa Vista"),
        .orderNumber = QStringLiteral("7"),
        .saleCreatedAt = localTime(2025, 3, 1, 14, 5, 7) + std::chrono::microseconds(123456),
        .operatorName = QStringLiteral("Ana"),
        .generatedAt = localTime(2025, 3, 1, 14, 5, 8),
        .items = {{QStringLiteral("p-1"), QStringLiteral("10"), QStringLiteral("X-Burger"), 2,
                   QStringLiteral("UN")},
                  {QStringLiteral("p-2"), QString(), QStringLiteral("Batata"), 0.5,
                   QStringLiteral("KG")}},
        .customerName = QStringLiteral("Bia"),
        .notes = QStringLiteral("sem cebola"),
    });
}

class ProductionOrderFixture
{
    TestDatabase m_database; // first: the repository borrows it

public:
    ProductionOrderFixture() : now(localTime(2025, 3, 1, 15, 0)) {}

    SQLite::Database &database() { return m_database.database(); }
    DatabaseService &service() { return m_database.service(); }

    // A sale row with `status` (2 confirmed, 3 cancelled) and a pending ticket of `payload`.
    void insertTicket(const QString &saleId,
                      const std::string &payload,
                      int saleStatus = 2,
                      const char *clientName = nullptr)
    {
        // The fixed created_date matches the sample order's sale time, cut to milliseconds.
        SQLite::Statement sale(database(), R"sql(
            INSERT INTO sale (id, created_date, status, total_amount, paid_value, payment_method,
                              client_name)
            VALUES (?, '2025-03-01T14:05:07.123', ?, 10, 10, 'cash', ?)
        )sql");
        sale.bind(1, saleId.toStdString());
        sale.bind(2, saleStatus);
        // SQLite reads a parameter left unbound as null, so client_name is NULL without a name.
        if (clientName)
            sale.bind(3, clientName);
        sale.exec();
        SQLite::Statement ticket(database(),
                                 "INSERT INTO production_order (sale_id, payload) VALUES (?, ?)");
        ticket.bind(1, saleId.toStdString());
        ticket.bind(2, payload);
        ticket.exec();
    }
    void insertTicket(const QString &saleId, int saleStatus = 2)
    {
        // The same id goes into the sale row and the snapshot, so the two agree. The row's
        // client_name stays null although the snapshot names a customer.
        insertTicket(saleId, sampleProductionOrder(saleId).toSnapshotMap().dump(), saleStatus);
    }

    // One column as text ("<null>" for null, "<none>" without a row).
    std::string valueOf(const std::string &sql)
    {
        // Only the first column of the first row is read; numbers come back as SQLite's text for
        // them.
        SQLite::Statement query(database(), sql);
        if (!query.executeStep())
            return "<none>";
        return query.getColumn(0).isNull() ? std::string("<null>") : query.getColumn(0).getString();
    }

    // The repository's clock reads this member at each call, so a test moves time by assigning it.
    // The clock holds `this`, so the fixture must stay in place while the repository is used.
    TimePoint now;
    SqliteProductionOrderRepository repository{m_database.service(), [this] { return now; }};
};

} // namespace pellacorda::fixtures
