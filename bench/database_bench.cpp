// Cost of the database service against the bare SQL that writes the same rows (the floor):
// opening and upgrading a version-1 file of 50,000 products, and booking 100,000 stock
// movements, one transaction each, as a till does.
#include "bench_timing.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "support/legacy_database.h"
#include "support/numbered_adjustment.h"

#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace pellacorda {
namespace {

// Two tasks are timed, each against a floor of bare SQL on the same starting data: opening and
// upgrading an old file, and booking movements one by one. Each iteration gets its own temporary
// folder, prepares its file before the stopwatch starts and reads the stopwatch before the
// database is closed. record hands the seconds to the library and stores them by name, and main
// turns the stored pairs into ratios. The benchmarks need no order among themselves: whichever
// upgrade runs first builds the legacy file.
constexpr int legacyProducts = 50000;
constexpr int stockMovements = 100000;
// Gives 100 movements to each product; the floor derives its balances from this number.
constexpr int productsMoved = 1000;

// Keys are the names passed to record; printRatio must be given the same ones, or it prints
// nothing for that pair.
std::map<std::string, double> secondsTaken;

using bench::numbered;
using bench::Stopwatch;

void record(benchmark::State &state, const char *name, double seconds)
{
    state.SetIterationTime(seconds);
    secondsTaken[name] = seconds;
}

// The version-1 file, written once and copied for every run.
const QString &legacyTemplate()
{
    // Static like path, so the template stays on disk for later runs to copy until the program
    // ends.
    static QTemporaryDir folder;
    // The lambda runs once. Its transaction and connection are closed when it returns, so
    // freshLegacyCopy copies a finished file.
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("legacy.db"));
        SQLite::Database database(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Transaction transaction(database);
        fixtures::writeLegacySchema(database, 1);
        for (int i = 0; i < legacyProducts; ++i) {
            // The values give the floor's data rules rows to change and rows to leave: odd
            // products have a code with a hyphen, even ones a plain 500; origins run from 0 to 9,
            // of which 9 is not accepted; 40 brands repeat over the 50,000 products.
            fixtures::insertLegacyProduct(
                database, {.id = numbered("p", i),
                           .name = numbered("Produto ", i),
                           .barcode = numbered("789", i),
                           .brand = numbered("Marca ", i % 40),
                           .csosnCode = i % 2 ? "102 - Tributada sem permissão de crédito" : "500",
                           .icmsOrig = std::to_string(i % 10)});
        }
        transaction.commit();
        return file;
    }();
    return path;
}

QString freshLegacyCopy(QTemporaryDir &folder)
{
    // The upgrade changes its file, so a run must not work on the template itself. The first call
    // also builds the template, which is why callers copy before they start the stopwatch.
    const QString copy = folder.filePath(QStringLiteral("pellacordadesktop.db"));
    QFile::copy(legacyTemplate(), copy);
    return copy;
}

void upgradeVersionOneFile(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = freshLegacyCopy(folder);
        const Stopwatch stopwatch;
        DatabaseService service(path);
        // The timed span covers the constructor and this call, so the work counts whichever of the
        // two does it.
        service.database();
        record(state, "upgrade", stopwatch.seconds());
    }
}

// The rows the upgrade writes for the products, with nothing checked: the new columns, the
// product indexes and triggers, the three data rules, the version stamp.
void upgradeVersionOneFileFloor(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = freshLegacyCopy(folder);
        const Stopwatch stopwatch;
        SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE);
        // Must come before the transaction, because SQLite cannot switch to WAL inside one. With
        // FULL, a commit also waits for the log to be synced to disk.
        database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
        SQLite::Transaction transaction(database, SQLite::TransactionBehavior::EXCLUSIVE);
        // icms_origin must be added before it is filled, and stays NULL for the 5,000 products
        // with origin 9. "102 - …" is cut before its first hyphen and trimmed to 102, and the
        // distinct brands give 40 categories. user_version is part of the transaction, so the
        // stamp commits together with the rows.
        database.exec(R"sql(
            ALTER TABLE product ADD COLUMN stock_min REAL NOT NULL DEFAULT 0.0;
            ALTER TABLE product ADD COLUMN sync_status TEXT NOT NULL DEFAULT 'synced';
            ALTER TABLE product ADD COLUMN cbs_aliq REAL NOT NULL DEFAULT 0.0;
            ALTER TABLE product ADD COLUMN ibs_aliq REAL NOT NULL DEFAULT 0.0;
            ALTER TABLE product ADD COLUMN icms_origin TEXT;
            UPDATE product SET icms_origin = TRIM(icms_orig)
                WHERE TRIM(icms_orig) IN ('0','1','2','3','4','5','6','7','8');
            CREATE INDEX idx_product_sellable_name ON product (sellable_name);
            CREATE INDEX idx_product_barcode_trim ON product (TRIM(sellable_barcode));
            CREATE INDEX idx_product_sellable_barcode ON product (sellable_barcode);
            UPDATE product SET csosn_code = TRIM(SUBSTR(csosn_code, 1, INSTR(csosn_code, '-') - 1))
                WHERE INSTR(csosn_code, '-') > 0;
            CREATE TABLE product_category (name TEXT PRIMARY KEY COLLATE NOCASE,
                                           show_in_pdv INTEGER NOT NULL DEFAULT 0);
            INSERT OR IGNORE INTO product_category (name, show_in_pdv)
                SELECT DISTINCT TRIM(brand), 1 FROM product;
            PRAGMA user_version = 22;
        )sql");
        transaction.commit();
        record(state, "upgrade floor", stopwatch.seconds());
    }
}

// A new file with the products that the movements spread over.
std::unique_ptr<DatabaseService> movementDatabase(const QTemporaryDir &folder)
{
    // The file lives in the caller's folder, which has to outlive the returned service; callers
    // therefore declare the folder first.
    auto service =
        std::make_unique<DatabaseService>(folder.filePath(QStringLiteral("pellacordadesktop.db")));
    SQLite::Database &database = service->database();
    SQLite::Transaction transaction(database);
    // ?1 appears twice, so one bind fills both id and name. Stock starts at 0, which the floor's
    // computed balances rely on.
    SQLite::Statement insert(database, R"sql(
        INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, stock_quantity,
                             created_date)
        VALUES (?1, ?1, '', 1.0, 0.0, 't')
    )sql");
    for (int i = 0; i < productsMoved; ++i) {
        insert.bind(1, numbered("p", i));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    return service;
}

void bookStockMovements(benchmark::State &state)
{
    for (auto _ : state) {
        const QTemporaryDir folder;
        const std::unique_ptr<DatabaseService> service = movementDatabase(folder);
        SQLite::Database &database = service->database();
        SqliteStockLedger ledger(*service);
        // Started once the products and the ledger exist, so only the movements are timed.
        const Stopwatch stopwatch;
        for (int i = 0; i < stockMovements; ++i) {
            // One guard per movement gives 100,000 commits, as many as the floor makes; a single
            // one around the loop would make the two incomparable.
            TransactionGuard transaction(database);
            ledger.applyLocalStockMovement(
                fixtures::numberedAdjustment(i, QStringLiteral("p%1").arg(i % productsMoved)));
            transaction.commit();
        }
        record(state, "movements", stopwatch.seconds());
    }
}

// The same rows through statements prepared once, with the balances computed beforehand.
void bookStockMovementsFloor(benchmark::State &state)
{
    for (auto _ : state) {
        const QTemporaryDir folder;
        const std::unique_ptr<DatabaseService> service = movementDatabase(folder);
        SQLite::Database &database = service->database();
        SQLite::Statement insert(database, R"sql(
            INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, unit_name,
                                        created_at)
            VALUES (?, NULL, ?, 'adjustment', 1, 'UN', '2024-05-01T10:00:00.000')
        )sql");
        SQLite::Statement update(database, R"sql(
            UPDATE product SET stock_quantity = ?, sync_status = 'pending_update' WHERE id = ?
        )sql");
        const Stopwatch stopwatch;
        for (int i = 0; i < stockMovements; ++i) {
            const std::string product = numbered("p", i % productsMoved);
            SQLite::Transaction transaction(database);
            insert.bind(1, numbered("m-", i));
            insert.bind(2, product);
            insert.exec();
            insert.reset();
            // Each movement adds one thousandth, and the integer division counts the rounds over
            // the products. i = 2500 is the third movement of p500: 2500 / 1000 + 1 = 3, so its
            // balance is 0.003.
            update.bind(1, (i / productsMoved + 1) / 1000.0);
            update.bind(2, product);
            update.exec();
            update.reset();
            transaction.commit();
        }
        record(state, "movements floor", stopwatch.seconds());
    }
}

// A single iteration already goes through all the rows. UseManualTime makes the library report the
// seconds given to record, which leaves the setup out.
BENCHMARK(upgradeVersionOneFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(upgradeVersionOneFileFloor)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bookStockMovements)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bookStockMovementsFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printRatio(const char *what, const std::string &measured, const std::string &floor)
{
    // A benchmark filter may have left one side out; the pair is then skipped, as operator[] would
    // supply 0 for the missing time.
    if (!secondsTaken.count(measured) || !secondsTaken.count(floor))
        return;
    std::printf("%s: %.3f s against the floor's %.3f s, ratio %.2f\n", what, secondsTaken[measured],
                secondsTaken[floor], secondsTaken[measured] / secondsTaken[floor]);
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using namespace pellacorda;
    printRatio("open and upgrade of a version-1 file with 50,000 products", "upgrade",
               "upgrade floor");
    printRatio("100,000 stock movements, one transaction each", "movements", "movements floor");
    return 0;
}
