// What the cash register reads on the paths a shop walks every day, over a year of shifts: a page
// of the closed-shift history (which loads when no shift is open and after each close) and the
// close of a busy day's shift, which rereads the session inside its transaction.
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "support/await_task.h"
#include "support/cash_register_fixture.h"
#include "support/test_database.h"
#include "ui_thread_hold.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace pellacorda {
namespace {

constexpr int shiftsInAYear = 365;
constexpr int movementsPerShift = 200;

// A database file holding `shifts` closed shifts of `movementsPerShift` sale movements each.
struct YearOfShifts
{
    explicit YearOfShifts(int shifts)
    {
        TransactionGuard transaction(database.database());
        for (int shift = 0; shift < shifts; ++shift) {
            const QString id = QStringLiteral("s-%1").arg(shift);
            const TimePoint openedAt =
                fixtures::at("2025-01-01T08:00:00.000") + std::chrono::hours(24 * shift);
            fixtures::storeSession(database.service(),
                                   fixtures::cashSession(id, CashSessionStatus::closed, openedAt,
                                                         openedAt + std::chrono::hours(10)));
            for (int n = 0; n < movementsPerShift; ++n) {
                fixtures::storeMovement(
                    database.service(),
                    fixtures::cashMovement(QStringLiteral("%1-m%2").arg(id).arg(n), id,
                                           CashMovementType::sale, 12.5, PaymentMethod::cash,
                                           openedAt + std::chrono::minutes(2 * n)));
            }
        }
        transaction.commit();
    }

    fixtures::TestDatabase database;
    BackgroundReader reads{database.service()};
    SqliteCashRegisterRepository store{database.service(), reads};
};

// The first page, then the last, of a year's closed shifts, read on a worker thread; the longest
// time the UI thread was held at once during a read is counted as held_ms.
void BM_HistoryPageOfAYear(benchmark::State &state)
{
    YearOfShifts year(shiftsInAYear);
    const int page = int(state.range(0));
    double held = 0;
    for (auto _ : state) {
        held = std::max(held, bench::longestUiThreadHoldMs([&] {
                            benchmark::DoNotOptimize(fixtures::awaitTask(
                                year.store.closedSessionPage(std::nullopt, page, 10)));
                        }));
    }
    state.counters["movements"] = double(shiftsInAYear) * movementsPerShift;
    state.counters["held_ms"] = held;
}
BENCHMARK(BM_HistoryPageOfAYear)->Arg(0)->Arg(36)->Unit(benchmark::kMillisecond);

void BM_CloseABusyShift(benchmark::State &state)
{
    YearOfShifts year(0);
    int shift = 0;
    const ClosingNoteRule noteOf = [](const CashSession &open) {
        return QString::number(open.expectedCashInDrawer());
    };
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = QStringLiteral("open-%1").arg(shift++);
        CashSessionFields fields = fixtures::cashSession(id).fields();
        for (int n = 0; n < movementsPerShift; ++n) {
            fields.movements.append(fixtures::cashMovement(QStringLiteral("%1-m%2").arg(id).arg(n),
                                                           id, CashMovementType::sale, 12.5));
        }
        year.store.openSession(CashSession(fields));
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            year.store.closeSession(id, fixtures::at("2026-03-05T18:00:00.000"), 100, noteOf));
    }
}
BENCHMARK(BM_CloseABusyShift)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    // The history's pages are read on a worker and awaited in an event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
