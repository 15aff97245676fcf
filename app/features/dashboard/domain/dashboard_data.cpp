/*
 * Derives further figures from the loaded ones on each call: a change in percent, the busiest hour
 * and the sum of the payments.
 */
#include "features/dashboard/domain/dashboard_data.h"

#include <cmath>

namespace pellacorda {

std::optional<double> KpiMetric::variationPercent() const
{
    if (previousValue <= 0)
        return std::nullopt;
    // 150 against 100 gives 50; 50 against 200 gives -75.
    const double percent = (value - previousValue) / previousValue * 100;
    if (!std::isfinite(percent))
        return std::nullopt;
    return percent;
}

std::optional<int> DashboardData::peakHour() const
{
    const HourlySalesBucket *peak = nullptr;
    for (const HourlySalesBucket &bucket : hourlySales) {
        if (bucket.value <= 0 && bucket.salesCount <= 0)
            continue;
        // The strict comparisons keep the earlier bucket on a full tie, given buckets in ascending
        // hours.
        if (!peak || bucket.value > peak->value ||
            (bucket.value == peak->value && bucket.salesCount > peak->salesCount))
            peak = &bucket;
    }
    return peak ? std::optional<int>(peak->hour) : std::nullopt;
}

double DashboardData::totalPayments() const
{
    double total = 0;
    for (const PaymentBreakdownSlice &slice : paymentBreakdown)
        total += slice.value;
    return total;
}

} // namespace pellacorda
