// Cost of a cash session's sales summary, which the cash register reads on every load and the
// closing receipt prints: a busy shift of 2,000 sales with two payments each, among 200,000
// stored sales of other shifts.
#include "bench_timing.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

namespace pellacorda {
namespace {

constexpr int storedSales = 200000;
constexpr int salesPerSession = 2000;
// Comes to 100 shifts. The division has to be even, or the last sales would name a shift that
// `fill` does not insert.
constexpr int sessions = storedSales / salesPerSession;

using bench::numbered;

// Sales, their cash and Pix payments and one movement per payment, in `sessions` shifts.
void fill(DatabaseService &database)
{
    SQLite::Database &connection = database.database();
    // All rows go in as one transaction, 1,000,100 of them: 100 sessions, then a sale, two
    // payments and two movements for each of the 200,000 sales.
    TransactionGuard transaction(connection);
    SQLite::Statement session(
        connection, "INSERT INTO cash_session (id, operator_id, operator_name, opened_at, "
                    "status) VALUES (?, 'op', 'Ana', '2026-03-05T08:00:00.000', 'closed')");
    for (int s = 0; s < sessions; ++s) {
        session.bind(1, numbered("cx-", s));
        session.exec();
        session.reset();
    }
    SQLite::Statement sale(connection,
                           "INSERT INTO sale (id, created_date, status, total_amount, paid_value, "
                           "change, payment_method) VALUES (?, ?, 2, 30.10, 35, 4.90, 'cash')");
    SQLite::Statement payment(connection,
                              "INSERT INTO payment (id, sale_id, payment_method_id, value, "
                              "created_date) VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement movement(connection,
                               "INSERT INTO cash_movement (id, session_id, type, amount, "
                               "payment_method, reference_id, created_at) "
                               "VALUES (?, ?, 'sale', ?, ?, ?, ?)");
    for (int n = 0; n < storedSales; ++n) {
        const std::string id = numbered("sale-", n);
        // Gives a six-digit fraction, from `.100000` for the first sale to `.299999` for the last,
        // so the times have equal length and sort as text in the order of insertion. All shifts
        // share that fifth of a second, which leaves the session id, not the time, to tell them
        // apart.
        const std::string time = "2026-03-05T10:00:00." + std::to_string(100000 + n % 900000);
        // Integer division puts sales 0 to 1999 in the first shift and 2000 to 3999 in the second.
        // The sale row carries no shift; only the movements link the two.
        const std::string shift = numbered("cx-", n / salesPerSession);
        sale.bind(1, id);
        sale.bind(2, time);
        sale.exec();
        sale.reset();
        // 20 in cash and 15 by Pix make the 35 paid: the total of 30.10 plus 4.90 change.
        const std::pair<const char *, double> paid[] = {{"cash", 20}, {"pix", 15}};
        for (const auto &[method, value] : paid) {
            const std::string paymentId = id + "-" + method;
            payment.bind(1, paymentId);
            payment.bind(2, id);
            payment.bind(3, method);
            payment.bind(4, value);
            payment.bind(5, time);
            payment.exec();
            payment.reset();
            movement.bind(1, "m-" + paymentId);
            movement.bind(2, shift);
            movement.bind(3, value);
            movement.bind(4, method);
            movement.bind(5, id);
            movement.bind(6, time);
            movement.exec();
            movement.reset();
        }
    }
    transaction.commit();
}

void SessionSummaryOfABusyShift(benchmark::State &state)
{
    // Declared before the database so that it is removed after the database is closed.
    QTemporaryDir folder;
    DatabaseService database(folder.filePath(QStringLiteral("bench.db")));
    fill(database);
    BackgroundReader reads(database);
    SqliteReportRepository reports(database, reads);
    int shift = 0;
    for (auto _ : state) {
        // Moves on to another shift each time and starts again after 100, so the loop does not
        // keep reading the same rows.
        const ReportSummary summary =
            reports.sessionSummary(QString::fromStdString(numbered("cx-", shift++ % sessions)));
        // Each sale has two movements, so a summary that counted those instead would give 4,000.
        if (summary.salesCount != salesPerSession)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(summary);
    }
    state.counters["sales"] = salesPerSession;
}
BENCHMARK(SessionSummaryOfABusyShift)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

BENCHMARK_MAIN();
