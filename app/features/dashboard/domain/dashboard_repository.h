#pragma once

#include "core/utils/clock.h"
#include "features/dashboard/domain/dashboard_data.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Where the dashboard's figures come from.
class DashboardRepository
{
public:
    virtual ~DashboardRepository() = default;

    // The figures of `month` (1 to 12) of `year`, and of the day of `now`, with the state of the
    // cash register, the sync and the stock.
    virtual QCoro::Task<DashboardData> loadDashboard(int year, int month, TimePoint now) = 0;
};

} // namespace pellacorda
