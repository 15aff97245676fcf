#pragma once

#include "features/catalog/infrastructure/product_search_index.h"

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace pellacorda {

class BackgroundReader;
class DatabaseService;
class StatementSource;

// Keeps a ProductSearchIndex in step with the `product` rows of one connection. Triggers of the
// connection (TEMP, never part of the file) note the id of every product row written through it,
// by any store, the sales added and whether sales changed otherwise; before each use the noted rows
// are read again. The quantities sold are summed whole once, and then only the lines of the sales
// added are added to them, in the order SQL's sum takes them, so the sums stay the same. A commit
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
    // When the quantities sold must be summed whole, sums them on a worker thread, so the
    // window does not wait for a sum over the whole history. Without it they are summed on the
    // caller's thread at the next use; a failure here leaves them to that.
    QCoro::Task<> prepareSoldQuantities(DatabaseService &database, BackgroundReader &reads);

private:
    // Every product's quantity sold in completed sales, and the last sale and line it counts.
    struct SoldTotals
    {
        QHash<QString, double> quantities;
        qint64 lastSaleRowId = 0;
        qint64 lastItemRowId = 0;
    };
    static SoldTotals readSoldTotals(StatementSource &source);
    bool soldNeedWholeSum(DatabaseService &database);
    void takeSoldTotals(SoldTotals totals, bool inTransaction);
    // Adds the lines of the sales added since the sums; false when they cannot be added in the
    // order the whole sum takes them, so the sums must be read whole.
    bool addSoldOfAddedSales(DatabaseService &database);
    void clearSaleNotes(DatabaseService &database);
    std::string numbered(std::string sql) const;
    void rebuild(DatabaseService &database);
    void applyNotedChanges(DatabaseService &database, bool inTransaction);

    std::string m_number; // names this keeper's tables and triggers
    ProductSearchIndex m_index;
    sqlite3 *m_connection = nullptr; // the connection the triggers were added to
    bool m_isBuilt = false;
    bool m_soldAreCurrent = false;
    bool m_builtInTransaction = false;
    bool m_soldReadInTransaction = false;
    QSet<QString> m_readInTransaction; // products read inside the transaction still open
    qint64 m_dataVersion = 0;
    qint64 m_soldLastSaleRowId = 0;
    qint64 m_soldLastItemRowId = 0;
    int m_saleNotesCleared = 0;
    std::optional<QFuture<void>> m_soldSumming; // the sum on a worker thread under way
    // Gone with the keeper, so a sum that ends after it leaves it alone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

} // namespace pellacorda
