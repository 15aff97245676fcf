#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <array>

namespace pellacorda {

// The periods the sales history offers, in the order of their chips.
enum class SalesPeriodFilter { today, last7Days, all };

inline constexpr std::array<SalesPeriodFilter, 3> allSalesPeriodFilters = {
    SalesPeriodFilter::today, SalesPeriodFilter::last7Days, SalesPeriodFilter::all};

// The member name: "today", "last7Days", "all".
QString salesPeriodFilterName(SalesPeriodFilter filter);
// The chip's label: "Hoje", "Últimos 7 dias", "Todas".
QString salesPeriodFilterLabel(SalesPeriodFilter filter);
// The earliest creation time the period shows at `now`: local midnight of today, that minus
// 7 × 24 hours, or none for every sale. Nothing bounds it from above, so a sale dated later than
// now is always shown.
std::optional<TimePoint> salesPeriodStart(SalesPeriodFilter filter, TimePoint now);

} // namespace pellacorda
