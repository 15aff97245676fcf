#pragma once

// Customers for tests, and a customer store over a database file of its own.
#include "features/customer/domain/customer.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <functional>
#include <ostream>
#include <string>

namespace pellacorda {

inline void PrintTo(const Customer &customer, std::ostream *out)
{
    *out << customer.toString().toStdString();
}

namespace fixtures {

// An active person without document or contact; `change` adjusts what a test is about.
inline Customer sampleCustomer(const QString &id,
                               const QString &name,
                               const std::function<void(CustomerFields &)> &change = {})
{
    CustomerFields fields{.id = id, .name = name};
    if (change)
        change(fields);
    return Customer(std::move(fields));
}

inline QStringList namesOf(const QList<Customer> &customers)
{
    QStringList names;
    for (const Customer &customer : customers)
        names.append(customer.name());
    return names;
}

class CustomerStoreFixture
{
public:
    SqliteCustomerRepository &repository() { return m_repository; }
    SQLite::Database &database() { return m_database.database(); }

    // The customer table, one text per row, so a refused write can show it changed nothing.
    QStringList customerRows()
    {
        SQLite::Statement query(database(), "SELECT * FROM customer ORDER BY rowid");
        QStringList rows;
        while (query.executeStep()) {
            QStringList cells;
            for (int i = 0; i < query.getColumnCount(); ++i)
                cells.append(query.getColumn(i).isNull()
                                 ? QStringLiteral("<null>")
                                 : QString::fromStdString(query.getColumn(i).getString()));
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }

    std::string valueOf(const std::string &column, const QString &id)
    {
        SQLite::Statement query(database(), "SELECT " + column + " FROM customer WHERE id = ?");
        query.bind(1, id.toStdString());
        if (!query.executeStep())
            return "<none>";
        return query.getColumn(0).isNull() ? "<null>" : query.getColumn(0).getString();
    }

private:
    TestDatabase m_database;
    SqliteCustomerRepository m_repository{m_database.service(),
                                          [] { return TimePoint{} + std::chrono::hours(480000); }};
};

} // namespace fixtures
} // namespace pellacorda
