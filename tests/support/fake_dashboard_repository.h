/*
 * Plays back queued answers to dashboard loads and supplies a clock that stands still. Each load
 * takes the front answer from the queue, waits if told to, then throws or returns data stamped
 * with the requested year and month.
 */
#pragma once

#include "core/domain/errors.h"
#include "features/dashboard/domain/dashboard_repository.h"

#include <qcoro/qcorotimer.h>

#include <deque>

namespace pellacorda::fixtures {

// Answers each load after the delay queued for it, with the period it was asked for, or fails.
class FakeDashboardRepository : public DashboardRepository
{
public:
    struct Answer
    {
        std::chrono::milliseconds delay{0};
        bool fails = false;
        QList<TopProductMetric> products{};
        std::optional<DashboardData> data{}; // all the figures, for the period asked
    };

    QCoro::Task<DashboardData> loadDashboard(int year, int month, TimePoint) override
    {
        // Taken off the queue before the wait, so overlapping loads each have their own answer and
        // a later one can finish first. An empty queue means an immediate success.
        Answer answer = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        ++calls;
        if (answer.delay.count() > 0)
            co_await QCoro::sleepFor(answer.delay);
        if (answer.fails)
            throw StateError(QStringLiteral("disco cheio"));
        DashboardData data = answer.data.value_or(DashboardData{});
        data.selectedYear = year;
        data.selectedMonth = month;
        // `products` counts only when `data` is not set.
        if (!answer.data) {
            data.availableYears = {2025, 2024};
            data.topProducts = answer.products;
        }
        co_return data;
    }

    std::deque<Answer> answers;
    int calls = 0;
};

inline Clock fixedClock(const char *localTime)
{
    // `localTime` must be a timestamp that `parseIsoTimestamp` accepts, since the result is
    // dereferenced unchecked.
    const TimePoint time = *parseIsoTimestamp(QString::fromLatin1(localTime));
    return [time] { return time; };
}

} // namespace pellacorda::fixtures
