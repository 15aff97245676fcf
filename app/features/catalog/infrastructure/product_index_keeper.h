#pragma once

#include "features/catalog/infrastructure/product_search_index.h"

#include <QSet>

#include <string>

struct sqlite3;

namespace pellacorda {

class DatabaseService;

// Keeps a ProductSearchIndex in step with the `product` rows of one connection. Triggers of the
// connection (TEMP, never part of the file) note the id of every product row written through it,
// by any store, and whether sales changed; before each use the noted rows are read again. A commit
// by another connection to the file, seen through SQLite's data version, rebuilds the index. It is
// built at its first use, so a database that is never searched never pays for it. What it reads
// inside a transaction is read again after it, as the transaction may be rolled back.
class ProductIndexKeeper
{
public:
    enum class Needs { products, soldQuantities };

    ProductIndexKeeper();

    // The index as the connection's rows stand now.
    ProductSearchIndex &current(DatabaseService &database, Needs needs = Needs::products);

private:
    std::string numbered(std::string sql) const;
    void rebuild(DatabaseService &database);
    void applyNotedChanges(DatabaseService &database, bool inTransaction);
    void readSoldQuantities(DatabaseService &database);

    std::string m_number; // names this keeper's tables and triggers
    ProductSearchIndex m_index;
    sqlite3 *m_connection = nullptr; // the connection the triggers were added to
    bool m_isBuilt = false;
    bool m_soldAreCurrent = false;
    bool m_builtInTransaction = false;
    bool m_soldReadInTransaction = false;
    QSet<QString> m_readInTransaction; // products read inside the transaction still open
    qint64 m_dataVersion = 0;
};

} // namespace pellacorda
