// Cost of the sales history over 100,000 and 1,000,000 stored sales over 13 months (two lines and
// one payment each, one in ten with a kitchen ticket): the first screenful of "Hoje", "Últimos 7
// dias" and "Todas" against bare SQL reading the same rows (the floor), one keystroke of the
// search over the warm index, and the longest time the UI thread is held while the history loads.
// Then the sync panel's exports of the 100,000 sales, read and written on the worker a page at a
// time, against the whole list read and written at once on the UI thread as they were before:
// time, longest UI-thread hold and the resident memory each adds at its peak. Last, each export's
// text put into the panel's preview, shown and scrolled to its end: the longest UI-thread hold
// and the memory the view adds to the text's.
#include "bench_timing.h"
#include "core/config/preferences_store.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "core/widgets/large_text_view.h"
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
#include "features/pdv/domain/production_order_printer.h"
#include "features/pdv/domain/receipt_printer.h"
#include "features/pdv/infrastructure/sqlite_production_order_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "features/printer/domain/pdf_viewer.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "ratio_reporter.h"
#include "support/production_order_fixture.h"
#include "support/unattended_activity_checker.h"
#include "ui_thread_hold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <fstream>

namespace pellacorda {
namespace {

using bench::numbered;

// 13 months of sales, the newest an hour before now.
constexpr int spanMinutes = 395 * 24 * 60;
const TimePoint firstSale = fixtures::localTime(2025, 2, 1, 8, 0);

// Spreads the sales evenly: the span is 568,800 minutes, or 34,128,000,000,000 microseconds, which
// gives one sale every 341.28 seconds at 100,000 sales and every 34.128 seconds at 1,000,000. The
// cast to qint64 has to come before the multiplication by 60,000,000, because that product does
// not fit in an int. Both sizes divide the span exactly, so no rounding builds up as `i` grows.
TimePoint saleTime(int i, int storedSales)
{
    return firstSale + std::chrono::microseconds(qint64(spanMinutes) * 60000000 / storedSales * i);
}

// Derived from the last stored sale and not from the real clock, so the short periods still find
// sales whenever the benchmark runs. The history and its floor both take this value, which makes
// them cut the period at the same instant.
TimePoint benchNow(int storedSales)
{
    return saleTime(storedSales - 1, storedSales) + std::chrono::hours(1);
}

// The file with its sales, written once per size and read by every run.
const QString &shopFile(int storedSales)
{
    // Static, so the files last until the process ends and later benchmarks reuse them; the folder
    // is removed with its contents at exit.
    static QTemporaryDir folder;
    static std::map<int, QString> paths;
    if (paths.count(storedSales))
        return paths[storedSales];
    {
        const QString file = folder.filePath(QStringLiteral("shop-%1.db").arg(storedSales));
        DatabaseService service(file);
        SQLite::Database &database = service.database();
        // One transaction covers the whole fill. At 100,000 sales that is 510,000 inserted rows:
        // five for each sale, plus 10,000 kitchen tickets. Without it SQLite would commit after
        // each statement.
        TransactionGuard transaction(database);
        SQLite::Statement sale(database, R"sql(
            INSERT INTO sale (id, user_id, operator_id, operator_name, created_date,
                              confirmed_date, total_amount, paid_value, payment_method, client_name,
                              status, sync_status)
            VALUES (?1, 'adm-1', 'adm-1', ?2, ?3, ?3, 12.5, 12.5, ?4, ?5, ?6, ?7)
        )sql");
        SQLite::Statement receipt(database, "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
        // `?1` and `?2` are each used several times, so two bindings give a full row: the sale's
        // id with `-0` or `-1` appended as the line's id, and product `p0` or `p1`. Two lines of
        // 6.25 add up to the sale's 12.5, which is also what its payment holds.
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
            const TimePoint at = saleTime(i, storedSales);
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
            // `reset` keeps the old bindings, and parameter 5 is left unbound for sales with no
            // customer. Without this call sale 2 would inherit João Pedro from sale 1 instead of
            // storing NULL.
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
        // Has to follow the commit, since a checkpoint cannot run inside an open write
        // transaction. It moves the pages from the write-ahead log into the database file and
        // empties the log, so the measured reads do not have to look through a log as large as the
        // fill.
        database.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        paths[storedSales] = file;
    }
    return paths[storedSales];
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
    // The first construction for a size also writes its file through `shopFile`, which takes far
    // longer than opening it. The benchmarks therefore build their History before the timed loop.
    explicit History(int storedSales) : database(shopFile(storedSales)), now(benchNow(storedSales))
    {
        session.initialize();
        session.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }

    // Declaration order matters from here down: members are built top to bottom, and later ones
    // take earlier ones as arguments. The folder comes first so that it is destroyed last, after
    // the preferences whose file lies in it.
    QTemporaryDir folder;
    PreferencesStore preferences{folder.filePath(QStringLiteral("prefs.ini"))};
    LocalAccessModeStore accessMode{preferences};
    OperatorSessionProvider session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessMode};
    DatabaseService database;
    // The provider's clock reads this member through `this`, so time stands still during a run and
    // a History must not be moved or copied once built.
    TimePoint now;
    BackgroundReader backgroundReads{database};
    SqliteSalesHistoryReader reader{database, backgroundReads};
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
    SalesHistoryProvider provider{{session, printing, ticketService, printing, sales, reader, nfce,
                                   [] { return CloudConnection{}; }},
                                  [this] { return now; }};
};

const SalesPeriodFilter periods[] = {SalesPeriodFilter::today, SalesPeriodFilter::last7Days,
                                     SalesPeriodFilter::all};

// The first screenful: the count and the first page of sales built, tickets and NFC-e included.
void firstScreenful(benchmark::State &state, SalesPeriodFilter period, int storedSales)
{
    History history(storedSales);
    history.database.database();
    QCoro::waitFor(history.provider.setPeriodFilter(period));
    for (auto _ : state) {
        QCoro::waitFor(history.provider.loadSales());
        const SalesHistoryList &shown = history.provider.filteredSales();
        for (qsizetype i = 0; i < qMin(shown.size(), SalesHistoryList::pageSize); ++i)
            benchmark::DoNotOptimize(shown.at(i));
    }
    state.counters["sales_shown"] = double(history.provider.filteredSales().size());
    if (history.provider.error())
        state.SkipWithError("the sales did not load");
}

// The same rows through bare statements: the period's count, its newest page of sales with their
// numbers, and their lines, payments, tickets and NFC-e records, each kept as plain values.
void firstScreenfulFloor(benchmark::State &state, SalesPeriodFilter period, int storedSales)
{
    SQLite::Database database(shopFile(storedSales).toStdString(), SQLite::OPEN_READONLY);
    const std::optional<TimePoint> start = salesPeriodStart(period, benchNow(storedSales));
    // Written by the same function that `shopFile` uses for the stored dates, so SQLite can
    // compare the two as text and get time order. A period without a start leaves it empty, and
    // the count then runs with no WHERE clause.
    const std::string since = start ? localIsoTimestamp(*start).toStdString() : std::string();
    for (auto _ : state) {
        SQLite::Statement count(
            database, since.empty() ? "SELECT COUNT(*) FROM sale"
                                    : "SELECT COUNT(*) FROM sale WHERE created_date >= ?");
        if (!since.empty())
            count.bind(1, since);
        count.executeStep();
        benchmark::DoNotOptimize(count.getColumn(0).getInt64());
        // The limit has to agree with `SalesHistoryList::pageSize`, or the floor no longer reads
        // the rows that `firstScreenful` builds. The LEFT JOIN keeps a sale that has no receipt
        // number.
        SQLite::Statement page(database, R"sql(
            SELECT s.id, s.operator_name, s.created_date, s.payment_method, s.client_name,
                   s.total_amount, r.number, s.status
            FROM sale s LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
            WHERE s.created_date >= ? ORDER BY s.created_date DESC LIMIT 32
        )sql");
        page.bind(1, since);
        std::vector<std::string> rows;
        while (page.executeStep()) {
            const std::string id = page.getColumn(0).getString();
            rows.push_back(id + page.getColumn(1).getString() + page.getColumn(2).getString());
            // Four queries per sale make 128 for a full page. Over all sales the page holds the
            // last 32, of which three have a number divisible by ten, so `rows` ends with 131
            // entries: one for each sale, two lines and one payment apiece, and three tickets.
            // `shopFile` writes no NFC-e record, so that query finds nothing but still costs its
            // lookup.
            for (const char *sql : {"SELECT product_name FROM sale_item WHERE sale_id = ?",
                                    "SELECT payment_method_id FROM payment WHERE sale_id = ?",
                                    "SELECT payload FROM production_order WHERE sale_id = ?",
                                    "SELECT access_key FROM nfce_document WHERE sale_id = ?"}) {
                SQLite::Statement lines(database, sql);
                lines.bind(1, id);
                while (lines.executeStep())
                    rows.push_back(lines.getColumn(0).getString());
            }
        }
        benchmark::DoNotOptimize(rows.size());
    }
}

// One keystroke: the search grows from "mari" to "maria" over every sale, the index warm.
void searchKeystroke(benchmark::State &state, int storedSales)
{
    History history(storedSales);
    QCoro::waitFor(history.provider.setPeriodFilter(SalesPeriodFilter::all));
    QElapsedTimer build;
    build.start();
    // Timed apart and reported as `first_search_ms`: this is the search that finds no index yet,
    // and doing it here leaves the index warm for the loop.
    QCoro::waitFor(history.provider.setSearchQuery(QStringLiteral("mari")));
    state.counters["first_search_ms"] = double(build.elapsed());
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the query back to the shorter text off the clock. Without it the second iteration
        // would search `maria` when `maria` is already the query, and the step from one to the
        // other would be measured just once.
        QCoro::waitFor(history.provider.setSearchQuery(QStringLiteral("mari")));
        state.ResumeTiming();
        QCoro::waitFor(history.provider.setSearchQuery(QStringLiteral("maria")));
        // Reading the first result relies on there being one: a quarter of the stored sales are
        // for Maria Clara.
        benchmark::DoNotOptimize(history.provider.filteredSales().at(0));
    }
    state.counters["sales_found"] = double(history.provider.filteredSales().size());
}

// The longest stretch the UI thread went without handling its events while the history loaded
// each period and scrolled through its first ten pages.
void uiThreadHeld(benchmark::State &state, int storedSales)
{
    History history(storedSales);
    history.database.database();
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        // A zero-interval timer fires each time the event loop comes round. Work that keeps the
        // thread busy delays the next tick by its own length, so the gap between two ticks is the
        // hold, in whole milliseconds.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.elapsed());
            sinceTick.restart();
        });
        tick.start(0);
        for (SalesPeriodFilter period : periods) {
            QCoro::waitFor(history.provider.setPeriodFilter(period));
            QCoro::waitFor(history.provider.loadSales());
            const SalesHistoryList &shown = history.provider.filteredSales();
            for (qsizetype i = 0; i < qMin(shown.size(), 10 * SalesHistoryList::pageSize);
                 i += SalesHistoryList::pageSize) {
                benchmark::DoNotOptimize(shown.at(i));
                // Lets the tick fire between pages. Without it the ten page reads would add up to
                // one long stretch.
                QCoreApplication::processEvents();
            }
        }
        tick.stop();
    }
    state.counters["ui_held_ms"] = double(longest);
}

// A memory figure of /proc/self/status in MB: "VmRSS:" now, "VmHWM:" the peak since the last
// `resetResidentPeak`.
double residentMb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // `rfind` from position 0 only matches at the start of the line. `stod` then skips the
        // blanks and stops at the unit: `VmRSS:   204800 kB` gives 204800 / 1024 = 200.
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024;
    }
    return 0;
}

// Writing 5 makes Linux set the peak back to the present resident size. If the write does not go
// through, nothing is reported and `VmHWM:` keeps the earlier peak.
void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs `exportText`, which gives the export's text, and reports its UI-thread hold, size and
// the memory it added at its peak, the text included.
template <typename Export> void measureExport(benchmark::State &state, Export exportText)
{
    double held = 0;
    double addedPeak = 0;
    qsizetype characters = 0;
    for (auto _ : state) {
        resetResidentPeak();
        const double before = residentMb("VmRSS:");
        held = std::max(held, bench::longestUiThreadHoldMs([&] {
                            const QString text = exportText();
                            characters = text.size();
                            // Read while `text` is still alive. As the peak does not fall by
                            // itself, memory the export used and already gave back is counted too.
                            addedPeak = std::max(addedPeak, residentMb("VmHWM:") - before);
                        }));
    }
    state.counters["ui_held_ms"] = held;
    state.counters["peak_added_mb"] = addedPeak;
    state.counters["text_mchars"] = double(characters) / 1e6;
}

QString streamedExportText(History &history, SalesExportFormat format)
{
    const FileExchangeService files;
    std::shared_ptr<SalesExportText> text = files.startSalesExport(format);
    // The lambda holds its own reference to the text, so the text stays alive for as long as the
    // reader keeps the callback.
    auto appendPage = [text](const QList<Sale> &page) { text->append(page); };
    QCoro::waitFor(history.reader.readEverySale(std::move(appendPage)));
    return text->finish();
}

void streamedExport(benchmark::State &state, SalesExportFormat format, int storedSales)
{
    History history(storedSales);
    measureExport(state, [&] { return streamedExportText(history, format); });
}

void exportIntoPreview(benchmark::State &state, SalesExportFormat format, int storedSales)
{
    QString text;
    {
        // The inner block ends the History before the measurement, so its database and services
        // are gone and just the text is carried over.
        History history(storedSales);
        text = streamedExportText(history, format);
    }
    double held = 0;
    double addedPeak = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        // As the panel holds it: 532 by 120 pixels, in the monospaced face.
        LargeTextView view;
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.resize(532, 120);
        view.show();
        QCoreApplication::processEvents();
        resetResidentPeak();
        const double before = residentMb("VmRSS:");
        held = std::max(held, bench::longestUiThreadHoldMs([&] {
                            view.setText(text);
                            // Indexing may go on after `setText` returns, and events have to be
                            // handled for it to finish. The scroll bar's maximum is read only
                            // afterwards, so that it covers the whole text.
                            while (view.isIndexing())
                                QCoreApplication::processEvents();
                            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
                            // `repaint` paints at once, whereas `update` would leave the drawing
                            // of the last lines until after the measurement.
                            view.repaint();
                            lines = view.lineCount();
                            addedPeak = std::max(addedPeak, residentMb("VmHWM:") - before);
                        }));
    }
    state.counters["ui_held_ms"] = held;
    state.counters["peak_added_mb"] = addedPeak;
    state.counters["text_mchars"] = double(text.size()) / 1e6;
    state.counters["lines"] = double(lines);
}

void wholeListExport(benchmark::State &state, SalesExportFormat format, int storedSales)
{
    History history(storedSales);
    const FileExchangeService files;
    measureExport(state, [&] {
        // Loads every sale into one list and formats it without returning to the event loop, so
        // the whole export is a single hold. The list and the text exist at the same time, and the
        // peak includes both.
        const QList<Sale> every = history.sales.getAllSales();
        return format == SalesExportFormat::csv ? files.exportSalesToCsv(every)
                                                : files.exportSalesToJson(every);
    });
}

void registerBenchmarks()
{
    for (const int size : {100000, 1000000}) {
        const std::string over = " over " + std::to_string(size) + " sales";
        for (SalesPeriodFilter period : periods) {
            const std::string name =
                "first screenful " + salesPeriodFilterName(period).toStdString() + over;
            // The captures are copies because the benchmarks run from `main` after this function
            // has returned. The fixed iteration counts keep the library from choosing its own
            // number of loads.
            bench::registerRepeated(name, [period, size](benchmark::State &state) {
                firstScreenful(state, period, size);
            })->Iterations(5);
            bench::registerRepeated(name + bench::floorSuffix, [period,
                                                                size](benchmark::State &state) {
                firstScreenfulFloor(state, period, size);
            })->Iterations(5);
        }
        bench::registerRepeated("search keystroke" + over, [size](benchmark::State &state) {
            searchKeystroke(state, size);
        })->Iterations(5);
        bench::registerRepeated("UI thread held during history loads" + over,
                                [size](benchmark::State &state) { uiThreadHeld(state, size); })
            ->Iterations(1);
    }
    // These use only the 100,000-sale file. With them there are 22 benchmarks: eight for each of
    // the two sizes and three for each format.
    for (const auto &[format, name] :
         {std::pair(SalesExportFormat::csv, "CSV"), std::pair(SalesExportFormat::json, "JSON")}) {
        const std::string over = std::string(" export ") + name + " over 100000 sales";
        bench::registerRepeated("streamed" + over, [format](benchmark::State &state) {
            streamedExport(state, format, 100000);
        })->Iterations(1);
        bench::registerRepeated("whole list on the UI thread" + over, [format](
                                                                          benchmark::State &state) {
            wholeListExport(state, format, 100000);
        })->Iterations(1);
        bench::registerRepeated("into the preview" + over, [format](benchmark::State &state) {
            exportIntoPreview(state, format, 100000);
        })->Iterations(3);
    }
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    // The preview is a widget; it needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable while this object is built, so the variable has to be set
    // above it. Widgets and the event loops in the benchmarks need the application to exist first.
    QApplication application(argc, argv);
    pellacorda::registerBenchmarks();
    return pellacorda::bench::runWithRatios(argc, argv);
}
