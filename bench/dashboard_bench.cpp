// The dashboard's load for March 2025 (now 2025-03-15 12:00, São Paulo time) over 1,000,000
// confirmed sales spread over the four years before it, each with two lines and one or two
// payments, against the floor: the bare SQL that sums and counts the same periods, days and hours
// straight from `sale`. The load runs on a worker thread; the longest time the UI thread was held
// at once during it is measured too.
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "core/utils/clock.h"
#include "features/dashboard/infrastructure/sqlite_dashboard_repository.h"
#include "support/await_task.h"
#include "ui_thread_hold.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pellacorda {
namespace {

// A file of generated sales is filled once, outside the timings, and then read two ways: through
// the dashboard repository and through two bare SQL statements. Both benchmarks time their work
// with a steady clock and hand the result to record, which reports it to the library and keeps the
// shortest time per name in a shared map. main prints the ratio from that map after the run. The
// time zone has to be set before the first call of shop(), since the sales are dated from a local
// time.
constexpr int saleCount = 1'000'000;

// Filled under the keys "load", "floor" and "held", which main looks up again; a key changed on
// one side only drops its line from the report.
std::map<std::string, double> millisecondsTaken;

std::string numbered(const char *prefix, int number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

TimePoint now()
{
    // A fixed time keeps "today" on 15 March 2025, a date that the floor's SQL repeats as
    // literals; moving it means moving those too.
    return *parseIsoTimestamp(QStringLiteral("2025-03-15T12:00:00"));
}

// The shop's file, written once for every benchmark.
class Shop
{
public:
    Shop()
    {
        m_service = std::make_unique<DatabaseService>(m_folder.filePath("shop.db"));
        SQLite::Database &database = m_service->database();
        // One transaction around all rows: without it SQLite would commit after each INSERT, over
        // four million times.
        TransactionGuard transaction(database);
        SQLite::Statement sale(
            database, "INSERT INTO sale (id, created_date, status, total_amount, "
                      "discount_value, surcharge_value, paid_value, change, "
                      "payment_method, sync_status) VALUES (?, ?, 2, ?, ?, 0, ?, ?, ?, ?)");
        SQLite::Statement item(
            database, "INSERT INTO sale_item (id, sale_id, product_id, product_name, "
                      "quantity, item_sale_price, total_price) VALUES (?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement payment(database,
                                  "INSERT INTO payment (id, sale_id, payment_method_id, value, "
                                  "created_date) VALUES (?, ?, ?, ?, ?)");
        const QDateTime start = toLocalDateTime(now()).addYears(-4);
        const qint64 span = start.secsTo(toLocalDateTime(now()));
        const char *methods[] = {"pix", "cash", "creditCard", "debitCard"};
        for (int i = 0; i < saleCount; ++i) {
            const std::string id = numbered("s", i);
            // The sales lie evenly about 126 s apart, some 684 a day. As i stays below saleCount,
            // the last one falls just before now(). span is 64-bit, so span * i does not overflow.
            const std::string created = start.addSecs(span * i / saleCount)
                                            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                            .toStdString();
            // Amounts depend on i alone, so runs see the same data. The lines range from 5 to
            // 38.60 and from 2 to 15.20, so a discount of 1 never makes net negative.
            const double first = 5 + (i % 97) * 0.35;
            const double second = 2 + (i % 13) * 1.1;
            const double total = first + second;
            const double discount = i % 10 == 0 ? 1 : 0;
            const double net = total - discount;
            // Split sales give no change; of the rest, those with i % 4 == 1 are paid in cash, as
            // methods[1] is "cash". For i = 1 the total is 5.35 + 3.10 = 8.45, the change 0.50 and
            // the paid value 8.95.
            const bool split = i % 3 == 0;
            const bool cash = !split && i % 4 == 1;
            const double change = cash ? 0.5 : 0;
            sale.bind(1, id);
            sale.bind(2, created);
            sale.bind(3, total);
            sale.bind(4, discount);
            sale.bind(5, net + change);
            sale.bind(6, change);
            sale.bind(7, split ? "pix" : methods[i % 4]);
            // Leaves the newest 499 sales pending, i from 999,501 up.
            sale.bind(8, i > saleCount - 500 ? "pending_sync" : "synced");
            sale.exec();
            // A statement must be reset before it can be bound and run again.
            sale.reset();
            for (int line = 0; line < 2; ++line) {
                item.bind(1, id + (line ? "-b" : "-a"));
                item.bind(2, id);
                // 7 shares no factor with 400, so the sales go through all 400 products; the
                // second line is 31 further on. Sale 1 gets p7 and p38.
                item.bind(3, numbered("p", (i * 7 + line * 31) % 400));
                item.bind(4, numbered("Produto ", (i * 7 + line * 31) % 400));
                item.bind(5, 1.0 + line);
                item.bind(6, line ? second / 2 : first);
                item.bind(7, line ? second : first);
                item.exec();
                item.reset();
            }
            const auto pay = [&](const char *suffix, const char *method, double value) {
                payment.bind(1, id + suffix);
                payment.bind(2, id);
                payment.bind(3, method);
                payment.bind(4, value);
                payment.bind(5, created);
                payment.exec();
                payment.reset();
            };
            if (split) {
                pay("-1", "cash", net / 2);
                // Taken by subtraction, so that the two parts add up to net.
                pay("-2", "pix", net - net / 2);
            } else {
                pay("-1", methods[i % 4], net + change);
            }
        }
        transaction.commit();
    }

    DatabaseService &service() { return *m_service; }

private:
    // Declared before m_service and so destroyed after it: the database closes before its folder
    // is removed.
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseService> m_service;
};

Shop &shop()
{
    // Built on the first call, which both benchmarks make before their timed loop.
    static Shop instance;
    return instance;
}

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void record(benchmark::State &state, const char *name, double milliseconds)
{
    state.SetIterationTime(milliseconds / 1000);
    auto &best = millisecondsTaken[name];
    // A missing entry is created as 0, so 0 means "no time yet". Times of 300, 280 and 290 ms
    // leave 280.
    best = best == 0 ? milliseconds : std::min(best, milliseconds);
}

void loadDashboard(benchmark::State &state)
{
    BackgroundReader reads(shop().service());
    SqliteDashboardRepository repository(reads);
    for (auto _ : state) {
        DashboardData data;
        double held = 0;
        record(state, "load", millisecondsOf([&] {
                   held = bench::longestUiThreadHoldMs([&] {
                       data = fixtures::awaitTask(repository.loadDashboard(2025, 3, now()));
                   });
               }));
        // Here the worst value over the iterations is kept, unlike the best time in record.
        auto &longest = millisecondsTaken["held"];
        longest = std::max(longest, held);
        benchmark::DoNotOptimize(data);
    }
}

// The same KPIs and series in bare SQL, comparing stored texts only.
void loadDashboardFloor(benchmark::State &state)
{
    SQLite::Database &database = shop().service().database();
    // ISO timestamps sort as text in time order, and a bare date sorts before the times of its
    // day, so the half-open ranges pick whole days, months and years. The inner range is a day
    // wider at both ends than the two years compared; the CASE tests set the exact limits. Net is
    // rounded to whole cents: 21.50 less 1 gives 2050. The unary plus keeps SQLite from using an
    // index on status for that test.
    SQLite::Statement periods(database, R"sql(
        SELECT
            SUM(CASE WHEN d >= '2025-01-01' AND d < '2026-01-01' THEN net END),
            COUNT(CASE WHEN d >= '2025-01-01' AND d < '2026-01-01' THEN 1 END),
            SUM(CASE WHEN d >= '2024-01-01' AND d < '2025-01-01' THEN net END),
            SUM(CASE WHEN d >= '2025-03-01' AND d < '2025-04-01' THEN net END),
            COUNT(CASE WHEN d >= '2025-03-01' AND d < '2025-04-01' THEN 1 END),
            SUM(CASE WHEN d >= '2025-02-01' AND d < '2025-03-01' THEN net END),
            SUM(CASE WHEN d >= '2025-03-15' AND d < '2025-03-16' THEN net END),
            COUNT(CASE WHEN d >= '2025-03-15' AND d < '2025-03-16' THEN 1 END),
            SUM(CASE WHEN d >= '2025-03-14' AND d < '2025-03-15' THEN net END)
        FROM (SELECT created_date AS d,
                     CAST(ROUND((total_amount - discount_value + surcharge_value) * 100)
                          AS INTEGER) AS net
              FROM sale WHERE +status = 2 AND created_date >= '2023-12-31'
                    AND created_date < '2026-01-02'))sql");
    // Characters 9 and 10 of a stored timestamp are the day, 12 and 13 the hour:
    // 2025-03-15T12:00:00.000 falls in group 15, 12.
    SQLite::Statement series(database, R"sql(
        SELECT substr(created_date, 9, 2), substr(created_date, 12, 2), COUNT(*),
               SUM(CAST(ROUND((total_amount - discount_value + surcharge_value) * 100)
                        AS INTEGER))
        FROM sale WHERE +status = 2 AND created_date >= '2025-03-01'
              AND created_date < '2025-04-01'
        GROUP BY 1, 2)sql");
    for (auto _ : state) {
        qint64 checksum = 0;
        record(state, "floor", millisecondsOf([&] {
                   while (periods.executeStep())
                       checksum += periods.getColumn(0).getInt64();
                   // Lets the statement, prepared once outside the timing, start over in the next
                   // iteration.
                   periods.reset();
                   while (series.executeStep())
                       checksum += series.getColumn(3).getInt64();
                   series.reset();
               }));
        benchmark::DoNotOptimize(checksum);
    }
}

BENCHMARK(loadDashboard)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(loadDashboardFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    // Sales are local times of a shop in São Paulo.
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library read the new TZ before the first local time is computed.
    tzset();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using pellacorda::millisecondsTaken;
    // A benchmark filter can leave one of the two out, and then there is no ratio to print. The
    // goals are only printed; the exit code does not depend on them.
    if (millisecondsTaken.count("load") && millisecondsTaken.count("floor"))
        std::printf("dashboard of March 2025 over 1,000,000 sales: %.1f ms against the floor's "
                    "%.1f ms, ratio %.2f (goal 150 ms)\n",
                    millisecondsTaken["load"], millisecondsTaken["floor"],
                    millisecondsTaken["load"] / millisecondsTaken["floor"]);
    if (millisecondsTaken.count("held"))
        std::printf("UI thread held at most %.1f ms at once during the load (goal 50 ms)\n",
                    millisecondsTaken["held"]);
    return 0;
}
