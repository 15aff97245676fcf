/*
 * Turns a report filter into a stretch of whole local days and tests times against it. Days are
 * counted as calendar dates and only then turned into moments, so days of 23 or 25 hours come out
 * right. The excluded end is the start of the following day.
 */
#include "features/reports/domain/report_period.h"

#include "core/domain/errors.h"

namespace pellacorda {
namespace {

// The day's first moment: 01:00 on a day whose clocks skip midnight (a spring-forward day in
// São Paulo up to 2018), where 00:00 names no moment at all.
QDateTime midnight(QDate day)
{
    return day.startOfDay(Qt::LocalTime);
}

TimePoint timePointOf(const QDateTime &time)
{
    return TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

} // namespace

bool ReportPeriod::contains(TimePoint time) const
{
    return timePointOf(start) <= time && time < timePointOf(end);
}

QDate ReportPeriod::lastDay() const
{
    return end.date().addDays(-1);
}

QString ReportPeriod::daysText() const
{
    const QString format = QStringLiteral("dd/MM/yyyy");
    return start.date().toString(format) + QStringLiteral(" a ") + lastDay().toString(format);
}

ReportPeriod reportPeriod(ReportFilter filter,
                          const QDateTime &now,
                          const std::optional<QDateTime> &start,
                          const std::optional<QDateTime> &end)
{
    const QDate today = now.toLocalTime().date();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (filter) {
    case ReportFilter::today:
        return {midnight(today), midnight(today.addDays(1))};
    case ReportFilter::last7Days:
        // On 11/03/2025 this runs from 05/03 up to 12/03, excluded: seven days with today.
        return {midnight(today.addDays(-6)), midnight(today.addDays(1))};
    case ReportFilter::thisMonth:
        return {midnight(firstOfMonth), midnight(firstOfMonth.addMonths(1))};
    case ReportFilter::lastMonth:
        // Counting from the first of the month avoids short-month clipping, and January steps back
        // to December of the previous year.
        return {midnight(firstOfMonth.addMonths(-1)), midnight(firstOfMonth)};
    case ReportFilter::custom:
        break;
    }
    // The times are compared before being widened to days, so 15:00 to 14:00 on one day is
    // refused, while equal ends give that whole day.
    if (!start || !end || !start->isValid() || !end->isValid() || *end < *start)
        throw ArgumentError(QStringLiteral("Período inválido"));
    return {midnight(start->toLocalTime().date()), midnight(end->toLocalTime().date().addDays(1))};
}

} // namespace pellacorda
