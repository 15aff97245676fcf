#pragma once

#include "features/dashboard/domain/dashboard_repository.h"

namespace pellacorda {

class DatabaseService;

// The dashboard's figures read from the local database. Sums run in whole cents; a sale counts
// by its time in local time, and a sale whose time does not read is left out.
class SqliteDashboardRepository : public DashboardRepository
{
public:
    explicit SqliteDashboardRepository(DatabaseService &database);

    QCoro::Task<DashboardData> loadDashboard(int year, int month, TimePoint now) override;

private:
    DatabaseService &m_database;
};

} // namespace pellacorda
