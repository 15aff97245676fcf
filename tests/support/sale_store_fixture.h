/*
 * Lets sale tests save through the SQLite sale repository and compare the raw table contents
 * before and after. A test usually takes counterSale(), alters its fields, adds the rows its case
 * needs and calls save(); rowsOf(), everyRow() and valueOf() then show the result as text. The
 * constructor binds the administrator and adds the product that counterSale() sells, but opens no
 * cash session, so a test that needs one calls openSession() first. The stores share one database
 * service, and the sale repository takes its time from `now`.
 */
#pragma once

// A sale store over a database file of its own, as the program builds it (the operator session,
// the local accounts, the stock ledger), with a clock the test sets and the raw rows the sale
// tests write and read around it.
#include "core/storage/row_maps.h"
#include "features/auth/application/session_operator_activity_checker.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/pdv/domain/sale.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "support/fake_session_protector.h"
#include "support/operator_session_fixture.h"
#include "support/production_order_fixture.h"
#include "support/test_database.h"

#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace pellacorda::fixtures {

inline SaleItem saleLine(const QString &saleId,
                         const QString &id,
                         const QString &productId,
                         const QString &name,
                         double quantity,
                         double unitPrice)
{
    // The total is the plain product, not rounded: 0.5 at 10.00 gives 5.00, while 0.333 at 10.00
    // gives 3.33 only as closely as a double can hold it.
    return SaleItem({.id = id,
                     .saleId = saleId,
                     .productId = productId,
                     .productName = name,
                     .unitPrice = unitPrice,
                     .quantity = quantity,
                     .totalPrice = quantity * unitPrice});
}

inline SalePayment
salePaymentOf(const QString &id, PaymentMethod method, double value, qint64 installments = 1)
{
    // No saleId is set here, unlike in saleLine(), which is given one.
    return SalePayment({.id = id, .method = method, .value = value, .installments = installments});
}

// A counter sale by the bound administrator "adm-1" of one unit of "arroz" (10.00) paid in cash,
// at a fixed time; tests change what they are about.
inline SaleFields counterSale(const QString &id)
{
    // Item and payment ids derive from the sale's, so several sales can share a database: "s-1"
    // gives "s-1-i1" and "s-1-p1". Line total, sale total, payment and paid amount are all 10, so
    // a test that changes one must change the others to keep the sale balanced.
    return {
        .id = id,
        .operatorId = QStringLiteral("adm-1"),
        .operatorName = QStringLiteral("Ana"),
        .userId = QStringLiteral("adm-1"),
        .items = {saleLine(id, id + QStringLiteral("-i1"), QStringLiteral("arroz"),
                           QStringLiteral("Arroz 5kg"), 1, 10)},
        .totalAmount = 10,
        .payments = {salePaymentOf(id + QStringLiteral("-p1"), PaymentMethod::cash, 10)},
        .paidAmount = 10,
        .createdAt = localTime(2026, 3, 5, 14, 7, 9) + std::chrono::microseconds(123456),
    };
}

class SaleStoreFixture
{
    TestDatabase m_database; // first: every store borrows it

public:
    SaleStoreFixture()
    {
        // The members are already built when this body runs, so the session can be bound and the
        // database written to. The 20 units of "arroz" cover twenty sales of one unit each.
        operatorSession.bindAdministrator();
        addProduct(QStringLiteral("arroz"), QStringLiteral("UN"), 20);
    }

    DatabaseService &service() { return m_database.service(); }
    SQLite::Database &database() { return m_database.database(); }
    QString path() const { return m_database.path(); }

    void addProduct(const QString &id,
                    const QString &unit,
                    double stock,
                    bool printsTicket = false,
                    const char *code = nullptr)
    {
        // ?1 appears twice, so the id also serves as the product's name. The price of 1.0 is a
        // filler that differs from the 10.00 in counterSale(), whose line carries its own unit
        // price.
        SQLite::Statement insert(database(), R"sql(
            INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price,
                                 sellable_code, unit_name, stock_quantity,
                                 print_production_order, created_date)
            VALUES (?1, ?1, '', 1.0, ?2, ?3, ?4, ?5, '2026-01-01T08:00:00.000')
        )sql");
        insert.bind(1, id.toStdString());
        // Left unbound, the code is stored as NULL, which is not the same as an empty text.
        if (code)
            insert.bind(2, code);
        insert.bind(3, unit.toStdString());
        insert.bind(4, stock);
        insert.bind(5, printsTicket ? 1 : 0);
        insert.exec();
    }

    // A session of the cash register, written with the cash records' own row map.
    void openSession(const QString &id = QStringLiteral("cx-1"),
                     TimePoint openedAt = localTime(2026, 3, 5, 8, 0),
                     CashSessionStatus status = CashSessionStatus::open)
    {
        // Only the opening fields and the status are set; a session given another status than open
        // still carries no closing details from here.
        const CashSession session({.id = id,
                                   .operatorId = QStringLiteral("adm-1"),
                                   .operatorName = QStringLiteral("Ana"),
                                   .openedAt = openedAt,
                                   .initialAmount = 100,
                                   .status = status});
        insertRow(service(), "cash_session", session.toMap());
    }

    void addCustomer(const QString &id, const char *name, const char *phone, const char *document)
    {
        SQLite::Statement insert(database(), R"sql(
            INSERT INTO customer (id, name, phone_number, cpf_cnpj) VALUES (?, ?, ?, ?)
        )sql");
        insert.bind(1, id.toStdString());
        insert.bind(2, name);
        insert.bind(3, phone);
        insert.bind(4, document);
        insert.exec();
    }

    void addIssuer(const char *id, const char *name, const char *fancyName, int isMain)
    {
        // Issuers added here share one document number and the same timestamps, so tests tell them
        // apart by id, names or the main-company flag.
        SQLite::Statement insert(database(), R"sql(
            INSERT INTO issuer (id, name, fancy_name, document, is_main_company, created_at,
                                updated_at)
            VALUES (?, ?, ?, '12345678000190', ?, '2026-01-01T08:00:00.000',
                    '2026-01-01T08:00:00.000')
        )sql");
        insert.bind(1, id);
        insert.bind(2, name);
        // A null fancyName leaves the column NULL, so a test can cover an issuer that has only its
        // legal name.
        if (fancyName)
            insert.bind(3, fancyName);
        insert.bind(4, isMain);
        insert.exec();
    }

    // Nothing is caught here, so an exception from building the Sale or from storing it reaches
    // the test.
    void save(const SaleFields &fields) { sales.saveSaleWithOpenCash(Sale(fields)); }

    // Every row of the table as "column=value" texts joined by "|", in storage order.
    QStringList rowsOf(const char *table, const char *orderBy = "rowid")
    {
        // SQL cannot bind table or column names, so both are pasted into the text and must come
        // from the test's own literals. A table without a rowid needs an explicit orderBy.
        SQLite::Statement query(database(),
                                std::string("SELECT * FROM ") + table + " ORDER BY " + orderBy);
        QStringList rows;
        while (query.executeStep()) {
            QStringList columns;
            for (int i = 0; i < query.getColumnCount(); ++i) {
                const SQLite::Column column = query.getColumn(i);
                // Null and empty stay distinct: a product added without a code shows
                // "sellable_code=<null>", and its empty barcode shows "sellable_barcode=".
                columns.append(QString::fromUtf8(query.getColumnName(i)) + QLatin1Char('=') +
                               (column.isNull() ? QStringLiteral("<null>")
                                                : QString::fromStdString(column.getString())));
            }
            rows.append(columns.join(QLatin1Char('|')));
        }
        return rows;
    }

    // What a failed write must leave as it was: every row of the sale tables and the stock.
    QStringList everyRow()
    {
        // Take the list before and after the write and compare the two. sqlite_sequence holds
        // SQLite's AUTOINCREMENT counters, so a number used up by a failed write shows too. Cash
        // sessions, customers and issuers are not in the list; check those with rowsOf().
        QStringList rows;
        for (const char *table :
             {"sale", "sale_receipt_number", "production_order", "sale_item", "payment",
              "cash_movement", "stock_movement", "product", "sqlite_sequence"})
            rows += rowsOf(table);
        return rows;
    }

    std::string valueOf(const std::string &sql)
    {
        SQLite::Statement query(database(), sql);
        if (!query.executeStep())
            return "<none>";
        return query.getColumn(0).isNull() ? std::string("<null>") : query.getColumn(0).getString();
    }

    // Just under a second after counterSale()'s 14:07:09.123456, so a time taken from the clock
    // can be told from the sale's own. Assigning it changes what the repository sees at its next
    // reading.
    TimePoint now = localTime(2026, 3, 5, 14, 7, 10);
    // Members are built in the order they are declared, and the later ones take the earlier:
    // `accounts` needs the protector, `activity` the session and the accounts, `sales` the stock
    // ledger and the checker. Reordering them would hand over objects not yet built.
    OperatorSessionFixture operatorSession;
    FakeSessionProtector protector;
    SqliteAuthRepository accounts{m_database.service(), protector};
    SessionOperatorActivityChecker activity{operatorSession.session, accounts};
    SqliteStockLedger stock{m_database.service()};
    SqliteSaleRepository sales{m_database.service(), stock, activity, [this] { return now; }};
};

} // namespace pellacorda::fixtures
