#pragma once

#include "features/dashboard/domain/dashboard_repository.h"

namespace pellacorda {

class BackgroundReader;

// The dashboard's figures read from the local database, on a worker thread with a read
// connection of its own. Sums run in whole cents; a sale counts by its time in local time, and a
// sale whose time does not read is left out.
class SqliteDashboardRepository : public DashboardRepository
{
public:
    explicit SqliteDashboardRepository(BackgroundReader &reads);

    QCoro::Task<DashboardData> loadDashboard(int year, int month, TimePoint now) override;

private:
    BackgroundReader &m_reads;
};

} // namespace pellacorda
