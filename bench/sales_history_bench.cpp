// Cost of the sales history over 100,000 stored sales (two lines and one payment each, one in
// ten with a kitchen ticket): `loadSales` against bare SQL that reads the same rows (the floor),
// and one keystroke of the search (the query set and the filtered list read once, as the screen
// does) against the same search in SQL.
#include "bench_timing.h"
#include "core/config/preferences_store.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/nfce/application/nfce_service.h"
#include "features/nfce/domain/nfce_remote_data_source.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "features/pdv/application/production_order_service.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/domain/cancellation_receipt.h"
#include "features/pdv/domain/receipt_printer.h"
#include "features/pdv/infrastructure/sqlite_production_order_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "features/printer/domain/pdf_viewer.h"
#include "features/printer/domain/production_order_printer.h"
#include "ratio_reporter.h"
#include "support/production_order_fixture.h"
#include "support/unattended_activity_checker.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

constexpr int storedSales = 100000;

using bench::numbered;

// The file with its sales, written once and read by every run.
const QString &shopFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("pellacordadesktop.db"));
        DatabaseService service(file);
        SQLite::Database &database = service.database();
        TransactionGuard transaction(database);
        SQLite::Statement sale(database, R"sql(
            INSERT INTO sale (id, user_id, operator_id, operator_name, created_date,
                              confirmed_date, total_amount, paid_value, payment_method, client_name,
                              status, sync_status)
            VALUES (?1, 'adm-1', 'adm-1', ?2, ?3, ?3, 12.5, 12.5, ?4, ?5, ?6, ?7)
        )sql");
        SQLite::Statement receipt(database, "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
        SQLite::Statement item(database, R"sql(
            INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name, quantity,
                                   item_sale_price, total_price)
            VALUES (?1 || '-' || ?2, ?1, 'p' || ?2, 'p' || ?2, 'Produto ' || ?2, 1, 6.25, 6.25)
        )sql");
        SQLite::Statement payment(database, R"sql(
            INSERT INTO payment (id, sale_id, payment_method_id, value, paid_value, created_date)
            VALUES (?1 || '-p', ?1, ?2, 12.5, 12.5, '2026-03-05T08:00:00.000')
        )sql");
        SQLite::Statement ticket(database,
                                 "INSERT INTO production_order (sale_id, payload) VALUES (?, ?)");
        const char *const methods[] = {"cash", "pix", "creditCard", "debitCard"};
        const char *const operators[] = {"Ana", "Bruno Lima", "Carla Souza"};
        const char *const customers[] = {"Maria Clara", "João Pedro", nullptr, nullptr};
        for (int i = 0; i < storedSales; ++i) {
            const std::string id = numbered("sale-", i);
            const TimePoint at = fixtures::localTime(2026, 1, 1, 8, 0) + std::chrono::minutes(i);
            sale.bind(1, id);
            sale.bind(2, operators[i % 3]);
            sale.bind(3, localIsoTimestamp(at).toStdString());
            sale.bind(4, methods[i % 4]);
            if (customers[i % 4])
                sale.bind(5, customers[i % 4]);
            sale.bind(6, i % 20 == 0 ? 3 : 2);
            sale.bind(7, i % 3 == 0 ? "synced" : "pending_sync");
            sale.exec();
            sale.reset();
            sale.clearBindings();
            receipt.bind(1, id);
            receipt.exec();
            receipt.reset();
            for (int line = 0; line < 2; ++line) {
                item.bind(1, id);
                item.bind(2, line);
                item.exec();
                item.reset();
            }
            payment.bind(1, id);
            payment.bind(2, methods[i % 4]);
            payment.exec();
            payment.reset();
            if (i % 10 == 0) {
                ticket.bind(1, id);
                ticket.bind(2, fixtures::sampleProductionOrder(QString::fromStdString(id))
                                   .toSnapshotMap()
                                   .dump());
                ticket.exec();
                ticket.reset();
            }
        }
        transaction.commit();
        database.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return file;
    }();
    return path;
}

// Collaborators a load never calls.
class NoPrinting : public ProductionOrderPrinter,
                   public CancellationReceiptOutput,
                   public SaleReceiptOutput
{
public:
    QCoro::Task<ProductionPrintResult> print(ProductionOrder, bool) override { co_return {}; }
    QCoro::Task<QString> outputCancellation(Sale) override { co_return {}; }
    QCoro::Task<QString> outputSale(Sale, int, bool) override { co_return {}; }
};

// The backend and the PDF viewer, which a load never reaches either.
class NoBackend : public NfceRemoteDataSource, public PdfViewer
{
public:
    QCoro::Task<NfceEmissionResponse>
    emitSaleWithNfce(QString, QString, std::optional<QString>, Sale) override
    {
        co_return {};
    }
    QCoro::Task<NfceDocumentsBase64>
    downloadDocuments(QString, QString, QString, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<NfceCancelResponse>
    cancelNfce(QString, QString, std::optional<QString>, QString, QString) override
    {
        co_return {};
    }
    QCoro::Task<NfceConfig> fetchConfig(QString, QString, std::optional<QString>) override
    {
        co_return {};
    }
    void open(const QString &) override {}
};

// The history as the program builds it, over the shop's file, for an administrator.
struct History
{
    History()
    {
        session.initialize();
        session.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }

    QTemporaryDir folder;
    PreferencesStore preferences{folder.filePath(QStringLiteral("prefs.ini"))};
    LocalAccessModeStore accessMode{preferences};
    OperatorSessionProvider session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessMode};
    DatabaseService database{shopFile()};
    SqliteStockLedger stock{database};
    fixtures::UnattendedActivityChecker activity;
    SqliteSaleRepository sales{database, stock, activity};
    SqliteProductionOrderRepository tickets{database};
    NoPrinting printing;
    ProductionOrderService ticketService{printing, tickets, sales};
    NoBackend backend;
    SqliteNfceRepository nfceRecords{database};
    NfceFileStorage nfceFiles{backend};
    NfceService nfce{backend, nfceRecords, nfceFiles};
    SalesHistoryProvider provider{{session, printing, ticketService, printing, sales, nfce,
                                   [] { return CloudConnection{}; }}};
};

void runTask(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

void loadSales(benchmark::State &state)
{
    History history;
    history.database.database();
    for (auto _ : state) {
        runTask(history.provider.loadSales());
        benchmark::DoNotOptimize(history.provider.allSales().size());
    }
    if (history.provider.allSales().size() != storedSales || history.provider.error())
        state.SkipWithError("the sales did not load");
}

// The sale store's part of the load: the sales with their lines and payments.
void readAllSales(benchmark::State &state)
{
    History history;
    for (auto _ : state)
        benchmark::DoNotOptimize(history.sales.getAllSales().size());
}

// The same rows read through bare statements: the sales with their numbers newest first, then
// every line, payment and ticket, each kept as plain values.
void loadSalesFloor(benchmark::State &state)
{
    SQLite::Database database(shopFile().toStdString(), SQLite::OPEN_READONLY);
    struct Row
    {
        std::string id, operatorName, createdAt, method, customer;
        double total = 0;
        long long number = 0;
        int status = 0;
    };
    for (auto _ : state) {
        std::vector<Row> sales;
        SQLite::Statement read(database, R"sql(
            SELECT s.id, s.operator_name, s.created_date, s.payment_method, s.client_name,
                   s.total_amount, r.number, s.status
            FROM sale s LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
            ORDER BY s.created_date DESC
        )sql");
        while (read.executeStep()) {
            sales.push_back({read.getColumn(0).getString(), read.getColumn(1).getString(),
                             read.getColumn(2).getString(), read.getColumn(3).getString(),
                             read.getColumn(4).getString(), read.getColumn(5).getDouble(),
                             read.getColumn(6).getInt64(), read.getColumn(7).getInt()});
        }
        std::vector<std::pair<std::string, std::string>> details;
        for (const char *sql : {"SELECT sale_id, product_name FROM sale_item",
                                "SELECT sale_id, payment_method_id FROM payment",
                                "SELECT sale_id, payload FROM production_order"}) {
            SQLite::Statement rows(database, sql);
            while (rows.executeStep())
                details.emplace_back(rows.getColumn(0).getString(), rows.getColumn(1).getString());
        }
        benchmark::DoNotOptimize(sales.size() + details.size());
    }
}

// One keystroke: the search grows from "mari" to "maria" with every period shown.
void searchKeystroke(benchmark::State &state)
{
    History history;
    runTask(history.provider.loadSales());
    history.provider.setPeriodFilter(SalesPeriodFilter::all);
    for (auto _ : state) {
        state.PauseTiming();
        history.provider.setSearchQuery(QStringLiteral("mari"));
        state.ResumeTiming();
        history.provider.setSearchQuery(QStringLiteral("maria"));
        const QList<Sale> shown = history.provider.filteredSales();
        benchmark::DoNotOptimize(shown.size());
    }
}

void searchKeystrokeFloor(benchmark::State &state)
{
    SQLite::Database database(shopFile().toStdString(), SQLite::OPEN_READONLY);
    for (auto _ : state) {
        SQLite::Statement search(database, R"sql(
            SELECT s.id FROM sale s
            WHERE instr(lower(s.id), ?1) OR instr(lower(s.operator_name), ?1)
               OR instr(lower(COALESCE(s.client_name, 'consumidor final')), ?1)
               OR instr(lower(s.payment_method), ?1)
            ORDER BY s.created_date DESC
        )sql");
        search.bind(1, "maria");
        int found = 0;
        while (search.executeStep())
            ++found;
        benchmark::DoNotOptimize(found);
    }
}

void registerBenchmarks()
{
    bench::registerRepeated("loadSales over 100,000 sales", loadSales)->Iterations(1);
    bench::registerRepeated("getAllSales of those sales", readAllSales)->Iterations(1);
    bench::registerRepeated(std::string("loadSales over 100,000 sales") + bench::floorSuffix,
                            loadSalesFloor)
        ->Iterations(1);
    bench::registerRepeated("search keystroke over 100,000 sales", searchKeystroke)->Iterations(3);
    bench::registerRepeated(std::string("search keystroke over 100,000 sales") + bench::floorSuffix,
                            searchKeystrokeFloor)
        ->Iterations(3);
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    pellacorda::registerBenchmarks();
    return pellacorda::bench::runWithRatios(argc, argv);
}
