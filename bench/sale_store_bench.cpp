// Cost of the sale store's save against the bare SQL that reads and writes the same rows (the
// floor): a sale of 5 lines, one of them a kitchen product, paid in 2 payments, on a file of
// 100,000 products and 200,000 stored sales, one transaction per sale as a till does.
#include "bench_timing.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/transaction_guard.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "support/unattended_activity_checker.h"

#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace pellacorda {
namespace {

// The product count is tied to productOf: it must exceed 99,000, the highest kitchen product, and
// be even, so that taking the remainder leaves odd numbers odd.
constexpr int products = 100000;
constexpr int storedSales = 200000;
constexpr int salesPerRun = 200;
constexpr int linesPerSale = 5;

// The fastest run of each, per sale: the disk's flushes vary with what else the machine does.
std::map<std::string, double> secondsPerSale;

// Reports the time of a whole run to the benchmark library, which needs it in every iteration
// under manual timing, and keeps the best time per sale under `name`. A run of 200 sales in 0.4 s
// counts as 2 ms a sale.
void record(benchmark::State &state, const char *name, double seconds)
{
    state.SetIterationTime(seconds);
    const double perSale = seconds / salesPerRun;
    // The presence check comes first because the map's operator[] would insert a 0 for a missing
    // name, and no measured time would ever be below it.
    if (!secondsPerSale.count(name) || perSale < secondsPerSale[name])
        secondsPerSale[name] = perSale;
}

using bench::numbered;
using bench::Stopwatch;

// A line's product: the first line of every sale is a kitchen product (a multiple of 1,000);
// the others are odd-numbered plain products, distinct within the sale.
QString productOf(int sale, int line)
{
    // Gives p0 to p99000 and starts again at sale 100, so the 200 sales of a run use each of the
    // 100 kitchen products twice.
    if (line == 0)
        return QStringLiteral("p%1").arg((sale % 100) * 1000);
    return QStringLiteral("p%1").arg(((sale * 4 + line) * 2 + 1) % products);
}

// Five lines at 2 make the total of 10. The customer pays 4 by pix and hands over 10 in cash, 14
// in all, and gets 4 back. The floor's statements repeat these amounts as constants, so a change
// here has to be made there too. Ids start with "bench-", which keeps them apart from the stored
// "old-" sales.
Sale benchSale(int number)
{
    const QString id = QStringLiteral("bench-%1").arg(number);
    QList<SaleItem> items;
    for (int line = 0; line < linesPerSale; ++line) {
        const QString product = productOf(number, line);
        items.append(SaleItem({.id = id + QStringLiteral("-%1").arg(line),
                               .saleId = id,
                               .productId = product,
                               .productName = product,
                               .unitPrice = 2,
                               .quantity = 1,
                               .totalPrice = 2}));
    }
    return Sale({
        .id = id,
        .operatorId = QStringLiteral("adm-1"),
        .operatorName = QStringLiteral("Ana"),
        .items = items,
        .totalAmount = 10,
        .payments =
            {SalePayment(
                 {.id = id + QStringLiteral("-pix"), .method = PaymentMethod::pix, .value = 4}),
             SalePayment(
                 {.id = id + QStringLiteral("-cash"), .method = PaymentMethod::cash, .value = 10})},
        .paidAmount = 14,
        .changeAmount = 4,
        .createdAt = *parseIsoTimestamp(QStringLiteral("2026-03-05T08:00:00")) +
                     std::chrono::seconds(number),
    });
}

// The file with its products, stored sales and open session, written once and copied per run.
const QString &shopTemplate()
{
    // Declared before the path because the lambda below writes into it. Being static, it keeps the
    // template on disk for every later copy, until the program ends.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("shop.db"));
        DatabaseService service(file);
        SQLite::Database &database = service.database();
        TransactionGuard transaction(database);
        SQLite::Statement product(database, R"sql(
            INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name,
                                 stock_quantity, print_production_order, created_date)
            VALUES (?1, ?1, '', 2.0, 'UN', 1000000, ?2, '2026-01-01T08:00:00.000')
        )sql");
        for (int i = 0; i < products; ++i) {
            product.bind(1, numbered("p", i));
            // Marks every thousandth product, 100 in all, as one that prints a production order;
            // productOf picks the first line of each sale from these.
            product.bind(2, i % 1000 == 0 ? 1 : 0);
            product.exec();
            product.reset();
        }
        SQLite::Statement sale(database, R"sql(
            INSERT INTO sale (id, user_id, operator_id, operator_name, created_date,
                              confirmed_date, total_amount, paid_value, payment_method,
                              stock_fingerprint)
            VALUES (?1, 'adm-1', 'adm-1', 'Ana', ?2, ?2, 10, 10, 'pix', 'old')
        )sql");
        SQLite::Statement receipt(database, "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
        SQLite::Statement item(database, R"sql(
            INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name, quantity,
                                   item_sale_price, total_price)
            VALUES (?1 || '-' || ?3, ?1, ?2, ?2, ?2, 1, 2, 2)
        )sql");
        SQLite::Statement payment(database, R"sql(
            INSERT INTO payment (id, sale_id, payment_method_id, value, paid_value, created_date)
            VALUES (?1 || '-pix', ?1, 'pix', 10, 10, '2025-01-01T08:00:00.000')
        )sql");
        SQLite::Statement movement(database, R"sql(
            INSERT INTO cash_movement (id, session_id, type, amount, payment_method, reference_id,
                                       created_at)
            VALUES (?1 || '-m', 'old-session', 'sale', 10, 'pix', ?1, '2025-01-01T08:00:00.000')
        )sql");
        // The change is in thousandths of a unit, so the quantity of 1 in the matching sale line
        // is -1000 here.
        SQLite::Statement stock(database, R"sql(
            INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, unit_name,
                                        created_at)
            VALUES (?1 || '-' || ?3, ?1, ?2, 'sale', -1000, 'UN', '2025-01-01T08:00:00.000')
        )sql");
        for (int i = 0; i < storedSales; ++i) {
            const std::string id = numbered("old-", i);
            sale.bind(1, id);
            // Milliseconds run from 100 to 999, always three digits, so the texts keep one width
            // and sort as times. With 200,000 sales over 900 values, many share a timestamp.
            sale.bind(2, "2025-01-01T08:00:00." + std::to_string(100 + i % 900));
            sale.exec();
            sale.reset();
            receipt.bind(1, id);
            receipt.exec();
            receipt.reset();
            for (int line = 0; line < 2; ++line) {
                // Both statements number their parameters alike, sale, product and line, so one
                // loop can fill either. Changing the numbering in one of them breaks this.
                for (SQLite::Statement *rows : {&item, &stock}) {
                    rows->bind(1, id);
                    // A sale's two lines take neighbouring products, p31 and p32 for sale 1, so
                    // the stored rows spread over the whole catalogue without repeating a product
                    // within a sale.
                    rows->bind(2, numbered("p", (i * 31 + line) % products));
                    rows->bind(3, line);
                    rows->exec();
                    rows->reset();
                }
            }
            for (SQLite::Statement *rows : {&payment, &movement}) {
                rows->bind(1, id);
                rows->exec();
                rows->reset();
            }
        }
        database.exec("INSERT INTO cash_session (id, operator_id, operator_name, opened_at, "
                      "status) VALUES ('old-session', 'adm-1', 'Ana', "
                      "'2025-01-01T07:00:00.000', 'closed')");
        // The session that takes the benchmark's sales. The floor writes its id, cx-1, straight
        // into its movements, so the two must stay equal. The session above is closed, which keeps
        // it out of the search for an open one.
        insertRow(service, "cash_session",
                  CashSession({.id = QStringLiteral("cx-1"),
                               .operatorId = QStringLiteral("adm-1"),
                               .operatorName = QStringLiteral("Ana"),
                               .openedAt = *parseIsoTimestamp(QStringLiteral("2026-03-05T07:00"))})
                      .toMap());
        database.exec("INSERT INTO issuer (id, name, document, created_at, updated_at) VALUES "
                      "('b-1', 'Loja', '1', 't', 't')");
        transaction.commit();
        // Moves everything from the write-ahead log into the main file, because freshCopy copies
        // that file alone and rows still in the log would be left behind. It has to follow the
        // commit, as SQLite cannot checkpoint inside an open write transaction.
        database.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return file;
    }();
    return path;
}

// Gives a run its own file in `folder`, which must outlive every connection to it. The first call
// also builds the template, so callers do this before starting their stopwatch.
QString freshCopy(const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(QStringLiteral("pellacordadesktop.db"));
    QFile::copy(shopTemplate(), copy);
    return copy;
}

// Times the repository saving 200 sales one by one. The sales are built once, ahead of all runs,
// so making them is not part of the measured time.
void saveSales(benchmark::State &state)
{
    std::vector<Sale> sales;
    for (int i = 0; i < salesPerRun; ++i)
        sales.push_back(benchSale(i));
    for (auto _ : state) {
        // Every run starts from a new copy, since it saves the same sale ids and would otherwise
        // meet the ones stored by the run before. The folder is declared first so that it is
        // removed last, after the service is gone.
        const QTemporaryDir folder;
        DatabaseService service(freshCopy(folder));
        // Asks for the connection before the stopwatch starts, so that any work done to open it
        // stays out of the measurement.
        service.database();
        SqliteStockLedger stock(service);
        fixtures::UnattendedActivityChecker activity;
        SqliteSaleRepository repository(service, stock, activity);
        const Stopwatch stopwatch;
        for (const Sale &sale : sales)
            repository.saveSaleWithOpenCash(sale);
        record(state, "save", stopwatch.seconds());
    }
}

// The same reads and rows through bare prepared statements, each sale in one IMMEDIATE
// transaction, with the row texts and amounts made beforehand.
void saveSalesFloor(benchmark::State &state)
{
    // What the floor binds for one sale, already converted to std::string, so that its timed part
    // is left with SQLite's own work.
    struct Prepared
    {
        std::string id;
        std::string fingerprint;
        std::string ticket;
        std::vector<std::string> products;
    };
    std::vector<Prepared> sales;
    for (int i = 0; i < salesPerRun; ++i) {
        const Sale sale = benchSale(i);
        // The fingerprint comes from the repository's own function, so the floor stores the same
        // text without paying for its computation. The ticket is 400 filler characters in place of
        // a real payload.
        Prepared prepared{sale.id().toStdString(),
                          SqliteSaleRepository::fingerprint(sale).toStdString(),
                          std::string(400, 'x'),
                          {}};
        for (const SaleItem &item : sale.items())
            prepared.products.push_back(item.productId().toStdString());
        sales.push_back(std::move(prepared));
    }
    for (auto _ : state) {
        const QTemporaryDir folder;
        // Opens without the create flag, so a missing copy raises an error instead of producing an
        // empty database.
        SQLite::Database database(freshCopy(folder).toStdString(), SQLite::OPEN_READWRITE);
        // With a write-ahead log, synchronous = FULL flushes the log at every commit, so the floor
        // also pays for one disk flush per sale.
        database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
        // All statements are prepared before the stopwatch starts, so parsing and planning are not
        // timed. They are declared after the database, and are therefore finalised before it
        // closes.
        SQLite::Statement existing(database,
                                   "SELECT status, stock_fingerprint FROM sale WHERE id = ?");
        SQLite::Statement session(database, "SELECT id FROM cash_session WHERE "
                                            "LOWER(status) = 'open' ORDER BY opened_at DESC "
                                            "LIMIT 1");
        SQLite::Statement product(database, "SELECT unit_name, is_active, print_production_order, "
                                            "sellable_code FROM product WHERE id = ?");
        SQLite::Statement issuer(database, "SELECT fancy_name, name FROM issuer WHERE "
                                           "is_active = 1 ORDER BY is_main_company DESC LIMIT 1");
        SQLite::Statement sale(database, R"sql(
            INSERT INTO sale (id, user_id, operator_id, operator_name, created_date,
                              confirmed_date, is_active, status, discount_value, surcharge_value,
                              total_amount, paid_value, change, payment_method, origin, app_paid,
                              sync_status, stock_fingerprint)
            VALUES (?1, 'adm-1', 'adm-1', 'Ana', '2026-03-05T08:00:00.000',
                    '2026-03-05T08:00:00.000', 1, 2, 0, 0, 10, 14, 4, 'pix', 'store', 0,
                    'pending_sync', ?2)
        )sql");
        SQLite::Statement receipt(database, "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
        SQLite::Statement ticket(database,
                                 "INSERT INTO production_order (sale_id, payload) VALUES (?, ?)");
        SQLite::Statement item(database, R"sql(
            INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name, quantity,
                                   item_sale_price, total_price)
            VALUES (?1 || '-' || ?3, ?1, ?2, ?2, ?2, 1, 2, 2)
        )sql");
        SQLite::Statement payment(database, R"sql(
            INSERT INTO payment (id, sale_id, payment_method_id, machine_name, value, paid_value,
                                 installments, status, created_date)
            VALUES (?1 || ?2, ?1, ?2, NULL, ?3, ?3, 1, 1, '2026-03-05T08:00:00.000')
        )sql");
        SQLite::Statement movement(database, R"sql(
            INSERT INTO cash_movement (id, session_id, type, amount, payment_method, reason,
                                       reference_id, created_at)
            VALUES (?1 || ?2 || '-m', 'cx-1', 'sale', ?3, ?2, 'Venda #bench', ?1,
                    '2026-03-05T08:00:00.000')
        )sql");
        SQLite::Statement stockRead(database,
                                    "SELECT stock_quantity, unit_name, is_active FROM product "
                                    "WHERE id = ?");
        // The id is a text built from the sale and the product, such as ["sale","bench-0","p3"].
        // It stays unique because a sale never repeats a product.
        SQLite::Statement stockMovement(database, R"sql(
            INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, unit_name,
                                        created_at)
            VALUES ('["sale","' || ?1 || '","' || ?2 || '"]', ?1, ?2, 'sale', -1000, 'UN',
                    '2026-03-05T08:00:00.000')
        )sql");
        SQLite::Statement stockUpdate(database,
                                      "UPDATE product SET stock_quantity = stock_quantity - 1 "
                                      "WHERE id = ?");
        // Steps a statement to its end: a query has all its rows read and dropped, an insert or
        // update completes in the first step. The reset lets it be bound again, and clearing the
        // bindings means a forgotten bind gives NULL rather than the previous sale's value.
        const auto run = [](SQLite::Statement &statement) {
            while (statement.executeStep()) {
            }
            statement.reset();
            statement.clearBindings();
        };
        const Stopwatch stopwatch;
        for (const Prepared &s : sales) {
            TransactionGuard transaction(database);
            // Finds no row, as the copy holds none of the benchmark's ids, but the lookup itself
            // is part of the cost being compared.
            existing.bind(1, s.id);
            run(existing);
            run(session);
            for (const std::string &p : s.products) {
                product.bind(1, p);
                run(product);
            }
            run(issuer);
            sale.bind(1, s.id);
            sale.bind(2, s.fingerprint);
            run(sale);
            receipt.bind(1, s.id);
            run(receipt);
            // One ticket per sale is enough, because just the first of its lines is a kitchen
            // product.
            ticket.bind(1, s.id);
            ticket.bind(2, s.ticket);
            run(ticket);
            for (size_t line = 0; line < s.products.size(); ++line) {
                item.bind(1, s.id);
                item.bind(2, s.products[line]);
                item.bind(3, int(line));
                run(item);
            }
            // Cash is 6 and not the 10 handed over, because the 4 of change is already taken off:
            // 4 + 6 is the total of 10.
            for (const auto &[method, value] : {std::pair("pix", 4.0), std::pair("cash", 6.0)}) {
                payment.bind(1, s.id);
                payment.bind(2, method);
                payment.bind(3, value);
                run(payment);
                movement.bind(1, s.id);
                movement.bind(2, method);
                movement.bind(3, value);
                run(movement);
            }
            // For each product the stock is read, its movement recorded and the quantity lowered
            // by 1, matching the -1000 thousandths of the movement.
            for (const std::string &p : s.products) {
                stockRead.bind(1, p);
                run(stockRead);
                stockMovement.bind(1, s.id);
                stockMovement.bind(2, p);
                run(stockMovement);
                stockUpdate.bind(1, p);
                run(stockUpdate);
            }
            transaction.commit();
        }
        record(state, "floor", stopwatch.seconds());
    }
}

// Five fixed iterations bound the number of large file copies, which manual timing leaves out of
// the result; left to itself, the library would add iterations until the measured time was long
// enough.
BENCHMARK(saveSalesFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(saveSales)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using pellacorda::secondsPerSale;
    // A command-line filter can leave out either benchmark, and the ratio needs both. The keys are
    // the names given to record; 3 ms for the save against 2 ms for the floor prints a ratio of
    // 1.50.
    if (secondsPerSale.count("save") && secondsPerSale.count("floor")) {
        std::printf("one sale of 5 lines and 2 payments on 100,000 products and 200,000 sales: "
                    "%.3f ms against the floor's %.3f ms, ratio %.2f\n",
                    secondsPerSale["save"] * 1000, secondsPerSale["floor"] * 1000,
                    secondsPerSale["save"] / secondsPerSale["floor"]);
    }
    return 0;
}
