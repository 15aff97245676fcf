/*
 * Checks how reportPeriod turns a filter, the current time and an optional custom range into a
 * span of whole local days whose start is included and whose end is not. A table takes the filters
 * across month, year, leap day and clock change edges. Two further tests probe contains() at the
 * boundaries and the refusal of incomplete or reversed ranges. Where expected values depend on the
 * time zone, it is pinned before any local time is parsed.
 */
#include "features/reports/domain/report_period.h"

#include "core/domain/errors.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// A text without an offset is read as local time, so the result depends on the zone in force at
// the moment of the call.
QDateTime at(const char *localIso)
{
    return QDateTime::fromString(QString::fromLatin1(localIso), Qt::ISODate);
}

// One row of the table, with its times as local ISO texts. `end` is the first instant after the
// range, while `days` names the last day inside it: an end of 2025-03-06T00:00:00 goes with
// "05/03/2025".
struct PeriodCase
{
    const char *name;
    ReportFilter filter;
    const char *now;
    const char *start;
    const char *end;
    const char *days;
    // Rows for the other filters leave both custom ends null, and the loop turns null into
    // nullopt.
    const char *customStart = nullptr;
    const char *customEnd = nullptr;
};

TEST(ReportPeriodTest, EachFilterCoversWholeLocalDays)
{
    fixtures::ScopedTimeZone zone("America/Sao_Paulo");
    // Seven days back from 3 March, that day included, means subtracting 6: 25 February in 2025,
    // but 26 February in 2024, where the 29th takes up one of the days.
    const PeriodCase cases[] = {
        {"today", ReportFilter::today, "2025-03-05T18:30:00", "2025-03-05T00:00:00",
         "2025-03-06T00:00:00", "05/03/2025 a 05/03/2025"},
        {"last 7 days across February, common year", ReportFilter::last7Days, "2025-03-03T09:00:00",
         "2025-02-25T00:00:00", "2025-03-04T00:00:00", "25/02/2025 a 03/03/2025"},
        {"last 7 days across February, leap year", ReportFilter::last7Days, "2024-03-03T09:00:00",
         "2024-02-26T00:00:00", "2024-03-04T00:00:00", "26/02/2024 a 03/03/2024"},
        {"this month in December", ReportFilter::thisMonth, "2025-12-31T23:59:59",
         "2025-12-01T00:00:00", "2026-01-01T00:00:00", "01/12/2025 a 31/12/2025"},
        {"last month in January", ReportFilter::lastMonth, "2026-01-15T10:00:00",
         "2025-12-01T00:00:00", "2026-01-01T00:00:00", "01/12/2025 a 31/12/2025"},
        {"a one-day custom range", ReportFilter::custom, "2026-01-15T10:00:00",
         "2025-11-20T00:00:00", "2025-11-21T00:00:00", "20/11/2025 a 20/11/2025",
         "2025-11-20T15:00:00", "2025-11-20T15:00:00"},
        {"a custom range of days, times of day dropped", ReportFilter::custom,
         "2026-01-15T10:00:00", "2025-11-20T00:00:00", "2025-12-03T00:00:00",
         "20/11/2025 a 02/12/2025", "2025-11-20T15:00:00", "2025-12-02T08:00:00"},
        // The clocks went from 00:00 to 01:00 on 2018-11-04 and on 2017-10-15.
        {"today, on a day whose midnight is skipped", ReportFilter::today, "2018-11-04T10:00:00",
         "2018-11-04T01:00:00", "2018-11-05T00:00:00", "04/11/2018 a 04/11/2018"},
        {"a custom range starting on a day whose midnight is skipped", ReportFilter::custom,
         "2026-01-15T10:00:00", "2018-11-04T01:00:00", "2018-11-06T00:00:00",
         "04/11/2018 a 05/11/2018", "2018-11-04T01:00:00", "2018-11-05T00:00:00"},
        {"a custom range ending the day before a skipped midnight", ReportFilter::custom,
         "2026-01-15T10:00:00", "2017-10-10T00:00:00", "2017-10-15T01:00:00",
         "10/10/2017 a 14/10/2017", "2017-10-10T00:00:00", "2017-10-14T00:00:00"},
    };
    for (const PeriodCase &row : cases) {
        SCOPED_TRACE(row.name);
        const ReportPeriod period =
            reportPeriod(row.filter, at(row.now),
                         row.customStart ? std::optional(at(row.customStart)) : std::nullopt,
                         row.customEnd ? std::optional(at(row.customEnd)) : std::nullopt);
        EXPECT_EQ(period.start, at(row.start));
        EXPECT_EQ(period.end, at(row.end));
        EXPECT_EQ(period.daysText(), row.days);
    }
}

TEST(ReportPeriodTest, TheLastSecondOfTheLastDayIsInAndTheNextMidnightIsOut)
{
    fixtures::ScopedTimeZone zone("America/Sao_Paulo");
    const ReportPeriod period = reportPeriod(ReportFilter::today, at("2025-03-05T12:00:00"));
    const auto time = [](const char *iso) { return *parseIsoTimestamp(QString::fromLatin1(iso)); };
    EXPECT_TRUE(period.contains(time("2025-03-05T00:00:00.000")));
    // Microseconds before midnight still belong to the day, so the limit must be the next midnight
    // and not 23:59:59 or 23:59:59.999.
    EXPECT_TRUE(period.contains(time("2025-03-05T23:59:59.999999")));
    EXPECT_FALSE(period.contains(time("2025-03-06T00:00:00.000")));
    EXPECT_FALSE(period.contains(time("2025-03-04T23:59:59.999")));
    // A stored UTC time counts by its local time: 02:30Z is 23:30 of the day before here.
    EXPECT_FALSE(period.contains(time("2025-03-05T02:30:00Z")));
    // The same three hours put 02:30Z of the 6th at 23:30 on the 5th, which is inside.
    EXPECT_TRUE(period.contains(time("2025-03-06T02:30:00Z")));
}

TEST(ReportPeriodTest, ACustomRangeWithoutBothDaysOrEndingBeforeItStartsIsRefused)
{
    const QDateTime now = at("2026-01-15T10:00:00");
    const std::optional<QDateTime> start = at("2025-11-20T15:00:00");
    // One second before `start` on the same day. The times of day must be compared before they are
    // dropped; by date alone this would pass as a one-day range.
    const std::optional<QDateTime> earlier = at("2025-11-20T14:59:59");
    const std::pair<std::optional<QDateTime>, std::optional<QDateTime>> ranges[] = {
        {std::nullopt, start}, {start, std::nullopt}, {start, earlier}};
    for (const auto &[from, to] : ranges) {
        try {
            reportPeriod(ReportFilter::custom, now, from, to);
            ADD_FAILURE() << "the range was accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), "Período inválido");
        }
    }
}

} // namespace
} // namespace pellacorda
