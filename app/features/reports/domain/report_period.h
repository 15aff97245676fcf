#pragma once

#include "core/utils/clock.h"

#include <QDateTime>

#include <optional>

namespace pellacorda {

// The periods the reports offer, in the order they are offered.
enum class ReportFilter { today, last7Days, thisMonth, lastMonth, custom };

// A half-open stretch of local time: from `start` (included) to `end` (excluded). Periods built
// by `reportPeriod` start and end at the first moment of a local day (its midnight, where the
// clocks do not skip it).
struct ReportPeriod
{
    QDateTime start;
    QDateTime end;

    bool contains(TimePoint time) const;
    // The last day the period covers: the day before `end`.
    QDate lastDay() const;
    // "05/03/2025 a 11/03/2025": the first and the last day.
    QString daysText() const;

    friend bool operator==(const ReportPeriod &, const ReportPeriod &) = default;
};

// The period `filter` names at `now`: today, the last 7 days with today, this month or last
// month; `custom` covers the days of `start` to `end`, both whole. A custom range without both
// ends, or ending before it starts (times of day included), raises ArgumentError "Período
// inválido".
ReportPeriod reportPeriod(ReportFilter filter,
                          const QDateTime &now,
                          const std::optional<QDateTime> &start = std::nullopt,
                          const std::optional<QDateTime> &end = std::nullopt);

} // namespace pellacorda
