/*
 * Turns each period of the history filter into its stable name, its chip label and the earliest
 * creation time it shows. In both text functions `all` leaves the switch and takes the final
 * return, so a value outside the enum reads as `all` too.
 */
#include "features/pdv/domain/sales_period_filter.h"

#include <QDateTime>

namespace pellacorda {

QString salesPeriodFilterName(SalesPeriodFilter filter)
{
    switch (filter) {
    case SalesPeriodFilter::today:
        return QStringLiteral("today");
    case SalesPeriodFilter::last7Days:
        return QStringLiteral("last7Days");
    case SalesPeriodFilter::all:
        break;
    }
    return QStringLiteral("all");
}

QString salesPeriodFilterLabel(SalesPeriodFilter filter)
{
    switch (filter) {
    case SalesPeriodFilter::today:
        return QStringLiteral("Hoje");
    case SalesPeriodFilter::last7Days:
        return QStringLiteral("Últimos 7 dias");
    case SalesPeriodFilter::all:
        break;
    }
    return QStringLiteral("Todas");
}

std::optional<TimePoint> salesPeriodStart(SalesPeriodFilter filter, TimePoint now)
{
    if (filter == SalesPeriodFilter::all)
        return std::nullopt;
    const QDateTime midnight(toLocalDateTime(now).date(), QTime(0, 0));
    const TimePoint startOfToday{std::chrono::milliseconds(midnight.toMSecsSinceEpoch())};
    if (filter == SalesPeriodFilter::today)
        return startOfToday;
    // Counted in elapsed seconds, not calendar days, so when the clocks change within the week the
    // start is not at local midnight.
    return startOfToday - std::chrono::seconds(604800);
}

} // namespace pellacorda
