/*
 * Checks how awaitTogether() runs several tasks at once and reports failure. Each step() writes to
 * a shared log when it starts and ends, so the order of entries shows whether the tasks overlapped
 * and whether all had ended before the error came out.
 */
#include "core/domain/errors.h"
#include "core/utils/await_together.h"
#include "support/await_task.h"
#include "support/failure_of.h"

#include <qcoro/qcorotimer.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

// The log is a reference and must outlive the task; the name is taken by value so that it stays
// valid in the coroutine after the wait.
QCoro::Task<> step(QStringList &log, QString name, std::chrono::milliseconds wait, bool fails)
{
    log << name + QStringLiteral(" started");
    co_await QCoro::sleepFor(wait);
    log << name + QStringLiteral(" ended");
    if (fails)
        throw StateError(name + QStringLiteral(" falhou"));
}

TEST(AwaitTogether, runsSideBySideAndRaisesTheFirstFailureOnceAllHaveEnded)
{
    QStringList log;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(step(log, QStringLiteral("caixa"), 5ms, true));
    tasks.push_back(step(log, QStringLiteral("catálogo"), 40ms, true));
    tasks.push_back(step(log, QStringLiteral("extra"), 20ms, false));

    // "caixa" fails at 5 ms, yet the log must still show "extra" ending at 20 and "catálogo" at
    // 40. The second failure, from "catálogo", is not the one reported.
    EXPECT_EQ(failureOf([&] { fixtures::awaitTask(awaitTogether(std::move(tasks))); }),
              QStringLiteral("StateError: caixa falhou"));
    EXPECT_EQ(log, QStringList({"caixa started", "catálogo started", "extra started", "caixa ended",
                                "extra ended", "catálogo ended"}));
}

TEST(AwaitTogether, endsWhenEveryTaskSucceeded)
{
    QStringList log;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(step(log, QStringLiteral("a"), 10ms, false));
    tasks.push_back(step(log, QStringLiteral("b"), 0ms, false));
    EXPECT_EQ(failureOf([&] { fixtures::awaitTask(awaitTogether(std::move(tasks))); }), QString());
    // Two tasks log two entries each; their order is not checked here.
    EXPECT_EQ(log.size(), 4);
}

} // namespace
} // namespace pellacorda
