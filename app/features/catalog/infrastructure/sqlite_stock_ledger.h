#pragma once

#include "features/catalog/domain/stock_ledger.h"

namespace pellacorda {

class DatabaseService;

// The stock ledger on the local database's `stock_movement` and `product` tables, with its
// statements prepared once on the service's connection.
class SqliteStockLedger : public StockLedger
{
public:
    explicit SqliteStockLedger(DatabaseService &database);

    void applyLocalStockMovement(const LocalStockMovement &movement) override;

private:
    DatabaseService &m_database;
};

} // namespace pellacorda
