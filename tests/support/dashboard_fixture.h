/*
 * Fills a test database through one generic insert that matches a record's keys against the
 * table's real columns. The sale, cash session and product helpers all go through it, so a
 * record's map may hold keys the table lacks. Sales usually start as a short spec, which
 * `dashboardSale` completes with a line, payments and a paid amount that fit together; `addSale`
 * then writes the result as rows of three tables. Building a sale touches no database, so a test
 * can still inspect it before storing it.
 */
#pragma once

// A shop's database written the way its stores write it, for the dashboard's reads: sales with
// their lines and payments, cash sessions and products. Odd rows go in through `insert`.
#include "features/cash_register/domain/cash_session.h"
#include "features/pdv/domain/sale.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <nlohmann/json.hpp>

#include <set>

namespace pellacorda::fixtures {

class DashboardShop
{
public:
    DashboardShop() = default;

    DatabaseService &service() { return m_database.service(); }
    SQLite::Database &database() { return m_database.database(); }

    // The row's keys that are columns of `table`, as a store writes a record's map.
    void insert(const std::string &table, const nlohmann::ordered_json &row)
    {
        std::set<std::string> columns;
        // Table and column names cannot be bound as parameters, so they become part of the SQL
        // text; only the values are bound.
        SQLite::Statement info(database(), "PRAGMA table_info(" + table + ")");
        while (info.executeStep())
            columns.insert(info.getColumn(1).getString());
        std::string names;
        std::string marks;
        std::vector<const nlohmann::ordered_json *> values;
        for (const auto &[key, value] : row.items()) {
            // A key that is no column is dropped silently, so a misspelled one raises no error
            // here. At least one key must match, since SQLite rejects an empty column list.
            if (!columns.count(key))
                continue;
            names += (names.empty() ? "" : ", ") + ("\"" + key + "\"");
            marks += marks.empty() ? "?" : ", ?";
            // Names, marks and values grow together, so positions line up: keys a, x, b with no
            // column x give two names, two marks and the values of a and b. The pointers refer
            // into `row`, which outlives them.
            values.push_back(&value);
        }
        SQLite::Statement statement(database(), "INSERT INTO " + table + " (" + names +
                                                    ") VALUES (" + marks + ")");
        for (size_t i = 0; i < values.size(); ++i) {
            const nlohmann::ordered_json &value = *values[i];
            // SQLite numbers parameters from 1, the vector from 0.
            const int index = int(i) + 1;
            // Integers and floating-point numbers are bound as their own types. A boolean would
            // reach the last branch, where `get<double>` throws, so flags are passed as 1 or 0.
            if (value.is_null())
                statement.bind(index);
            else if (value.is_string())
                statement.bind(index, value.get<std::string>());
            else if (value.is_number_integer())
                statement.bind(index, value.get<int64_t>());
            else
                statement.bind(index, value.get<double>());
        }
        statement.exec();
    }

    void addSale(const Sale &sale)
    {
        // No transaction is opened here: if a line or payment fails to insert, the rows before it
        // stay unless the caller has opened one.
        insert("sale", sale.toMap());
        for (const SaleItem &item : sale.items())
            insert("sale_item", item.toMap());
        for (const SalePayment &payment : sale.payments())
            insert("payment", payment.toMap(sale.createdAt()));
    }

    void addCashSession(const CashSession &session) { insert("cash_session", session.toMap()); }

    // An active product with its stock, minimum and sync state.
    void addProduct(const QString &id,
                    double stock,
                    double minimum,
                    const QString &syncStatus = QStringLiteral("synced"),
                    bool active = true)
    {
        // The id also serves as name and barcode, so products with different ids differ in all
        // three.
        insert("product", {{"id", id.toStdString()},
                           {"sellable_name", id.toStdString()},
                           {"sellable_barcode", id.toStdString()},
                           {"sellable_price", 10.0},
                           {"stock_quantity", stock},
                           {"stock_min", minimum},
                           {"is_active", active ? 1 : 0},
                           {"sync_status", syncStatus.toStdString()},
                           {"created_date", "2025-01-01T00:00:00.000"}});
    }

private:
    TestDatabase m_database;
};

// A local time written as the program writes it.
inline TimePoint localTime(const QString &text)
{
    // The result is dereferenced unchecked, so the text must be a timestamp the parser accepts.
    return *parseIsoTimestamp(text);
}

struct SaleSpec
{
    QString id;
    QString at; // local time
    double total = 10;
    QList<SalePayment> payments{}; // none: one Pix payment of the total
    // Stored as given, never derived: a total of 45 paid with 50 in cash needs a change of 5 set
    // here.
    double change = 0;
    QList<SaleItem> items{}; // none: one line of the total
    // Its presence alone makes the sale an app sale.
    std::optional<QString> appName{};
};

inline Sale dashboardSale(const SaleSpec &spec)
{
    // Lines given by the test are kept untouched, so they must already carry this sale's id.
    QList<SaleItem> items = spec.items;
    if (items.isEmpty())
        items = {SaleItem({.id = spec.id + QStringLiteral("-i1"),
                           .saleId = spec.id,
                           .productId = QStringLiteral("p-1"),
                           .productName = QStringLiteral("Café"),
                           .unitPrice = spec.total,
                           .quantity = 1,
                           .totalPrice = spec.total})};
    QList<SalePayment> payments;
    const QList<SalePayment> given =
        spec.payments.isEmpty()
            ? QList<SalePayment>{SalePayment(
                  {.id = QStringLiteral("given"),
                   .method = spec.appName ? PaymentMethod::app : PaymentMethod::pix,
                   .value = spec.total})}
            : spec.payments;
    double paid = 0;
    for (int i = 0; i < given.size(); ++i) {
        // Only method and value are carried over. Ids are numbered from the sale's id, so sale
        // "s1" with two payments gets "s1-p1" and "s1-p2", and the same payment list can serve
        // several sales without repeating an id.
        payments.append(SalePayment({.id = spec.id + QStringLiteral("-p%1").arg(i + 1),
                                     .saleId = spec.id,
                                     .method = given[i].method(),
                                     .value = given[i].value()}));
        // The paid amount is the sum of the payments before change: 20 by Pix and 30 in cash give
        // 50, whatever the total is.
        paid += given[i].value();
    }
    // Origin, app id and the paid flag all follow from `appName`, so a spec cannot describe a
    // store sale that carries app data.
    return Sale(
        {.id = spec.id,
         .operatorId = QStringLiteral("op-1"),
         .operatorName = QStringLiteral("Ana"),
         .items = items,
         .totalAmount = spec.total,
         .payments = payments,
         .paidAmount = paid,
         .changeAmount = spec.change,
         .createdAt = localTime(spec.at),
         .origin = spec.appName ? SaleOrigin::app : SaleOrigin::store,
         .appId = spec.appName ? std::optional<QString>(QStringLiteral("app-1")) : std::nullopt,
         .appName = spec.appName,
         .appPaid = spec.appName.has_value()});
}

} // namespace pellacorda::fixtures
