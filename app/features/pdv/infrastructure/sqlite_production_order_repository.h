#pragma once

#include "core/utils/clock.h"
#include "features/pdv/domain/production_order_repository.h"

namespace pellacorda {

class DatabaseService;

// Kitchen tickets in `production_order` and their attempts in `production_order_attempt`. Every
// time it writes is the clock's, in UTC. Each operation is one transaction.
class SqliteProductionOrderRepository : public ProductionOrderRepository
{
public:
    explicit SqliteProductionOrderRepository(DatabaseService &database,
                                             Clock clock = systemClock());

    std::optional<ProductionOrder> getBySaleId(const QString &saleId) override;
    QList<ProductionOrder> getBySaleIds(const QStringList &saleIds) override;
    std::optional<ProductionOrder> claim(const QString &saleId, bool reprint) override;
    void finish(const QString &saleId,
                int attemptCount,
                const std::optional<QString> &error,
                const std::optional<QString> &pdfPath,
                const QString &status) override;

    // An attempt still "printing" this long after its start is taken as lost.
    static constexpr std::chrono::seconds lostAttemptAfter{300};

private:
    DatabaseService &m_database;
    Clock m_clock;
};

} // namespace pellacorda
