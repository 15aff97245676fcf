#include "features/catalog/infrastructure/product_index_keeper.h"

#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <QPromise>

#include <string>

namespace pellacorda {
namespace {

// Beyond this many noted rows, reading the whole table is faster than reading them one by one.
constexpr qsizetype rebuildThreshold = 2000;

const char *const searchColumns = R"sql(
    SELECT rowid, id, sellable_name, sellable_barcode, COALESCE(sellable_code, ''), brand,
           COALESCE(cfop_code, ''), COALESCE(ncm_code, ''),
           CASE WHEN is_active = 1 THEN 1 WHEN is_active = 0 THEN 0 ELSE -1 END
    FROM product
)sql";

// Beyond this many lines of sales added, summing everything again is as fast.
constexpr int addedLinesThreshold = 2000;

// The same sum the best-selling order of the stored rows takes.
const char *const soldQuantities = R"sql(
    SELECT si.product_id, SUM(si.quantity)
    FROM sale_item si JOIN sale sa ON sa.id = si.sale_id
    WHERE sa.status = 2
    GROUP BY si.product_id
)sql";

// SQL's sum adds each product's lines in the order the sales, then their lines, were stored (by
// either column's rowid), so the lines of sales stored after the sum are added last, in that order.
// CROSS JOIN starts from the sales added: the planner would otherwise go through every completed
// sale.
const char *const addedSaleLines = R"sql(
    SELECT sa.rowid, si.rowid, si.product_id, si.quantity
    FROM temp.search_added_sales{n} added
    CROSS JOIN main.sale sa ON sa.rowid = added.sale_rowid
    CROSS JOIN main.sale_item si ON si.sale_id = sa.id
    WHERE sa.status = 2 AND si.rowid > ?
    ORDER BY sa.rowid, si.rowid
)sql";

// Each keeper has tables and triggers of its own ("{n}" is its number), so two repositories on one
// connection do not take each other's notes. Only the columns the searches read are watched: a
// sale's stock change does not touch the index.
const char *const watchChanges = R"sql(
    CREATE TEMP TABLE IF NOT EXISTS search_changed_product{n} (id TEXT PRIMARY KEY);
    CREATE TEMP TABLE IF NOT EXISTS search_changed_sales{n} (changed INTEGER PRIMARY KEY);
    CREATE TEMP TRIGGER IF NOT EXISTS search_product_inserted{n} AFTER INSERT ON main.product
    BEGIN
        INSERT OR IGNORE INTO search_changed_product{n} (id) VALUES (NEW.id);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_product_deleted{n} AFTER DELETE ON main.product
    BEGIN
        INSERT OR IGNORE INTO search_changed_product{n} (id) VALUES (OLD.id);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_product_updated{n}
    AFTER UPDATE OF id, sellable_name, sellable_barcode, sellable_code, brand, cfop_code, ncm_code,
                    is_active ON main.product
    BEGIN
        INSERT OR IGNORE INTO search_changed_product{n} (id) VALUES (OLD.id);
        INSERT OR IGNORE INTO search_changed_product{n} (id) VALUES (NEW.id);
    END;
    CREATE TEMP TABLE IF NOT EXISTS search_added_sales{n} (sale_rowid INTEGER PRIMARY KEY,
                                                          id TEXT);
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_item_inserted{n} AFTER INSERT ON main.sale_item
    WHEN NOT EXISTS (SELECT 1 FROM temp.search_added_sales{n} WHERE id = NEW.sale_id)
    BEGIN
        INSERT OR IGNORE INTO search_changed_sales{n} (changed) VALUES (1);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_item_deleted{n} AFTER DELETE ON main.sale_item
    BEGIN
        INSERT OR IGNORE INTO search_changed_sales{n} (changed) VALUES (1);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_item_updated{n}
    AFTER UPDATE OF sale_id, product_id, quantity ON main.sale_item
    BEGIN
        INSERT OR IGNORE INTO search_changed_sales{n} (changed) VALUES (1);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_inserted{n} AFTER INSERT ON main.sale
    BEGIN
        INSERT OR IGNORE INTO search_added_sales{n} (sale_rowid, id) VALUES (NEW.rowid, NEW.id);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_deleted{n} AFTER DELETE ON main.sale
    BEGIN
        INSERT OR IGNORE INTO search_changed_sales{n} (changed) VALUES (1);
    END;
    CREATE TEMP TRIGGER IF NOT EXISTS search_sale_updated{n} AFTER UPDATE OF id, status ON main.sale
    BEGIN
        INSERT OR IGNORE INTO search_changed_sales{n} (changed) VALUES (1);
    END;
)sql";

int nextKeeperNumber()
{
    static int keepers = 0;
    return ++keepers;
}

// Whether a transaction is open on the connection: what is read then may still be rolled back.
bool transactionIsOpen(DatabaseService &database)
{
    return sqlite3_get_autocommit(database.database().getHandle()) == 0;
}

QString textAt(SQLite::Statement &statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    return QString::fromUtf8(column.getText(), column.getBytes());
}

// The column's text as SQLite holds it, until the statement steps on.
QByteArrayView bytesAt(SQLite::Statement &statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    const char *text = column.getText();
    return QByteArrayView(text, column.getBytes());
}

ProductSearchRow rowOf(SQLite::Statement &statement)
{
    ProductSearchRow row{
        .rowId = statement.getColumn(0).getInt64(),
        .id = textAt(statement, 1),
        .name = bytesAt(statement, 2),
        .barcode = bytesAt(statement, 3),
        .code = bytesAt(statement, 4),
        .cfop = bytesAt(statement, 6),
        .ncm = bytesAt(statement, 7),
        .activeFlag = statement.getColumn(8).getInt(),
    };
    if (!statement.getColumn(5).isNull())
        row.brand = bytesAt(statement, 5);
    return row;
}

} // namespace

ProductIndexKeeper::ProductIndexKeeper() : m_number(std::to_string(nextKeeperNumber())) {}

std::string ProductIndexKeeper::numbered(std::string sql) const
{
    for (size_t at = sql.find("{n}"); at != std::string::npos; at = sql.find("{n}", at))
        sql.replace(at, 3, m_number);
    return sql;
}

ProductSearchIndex &ProductIndexKeeper::current(DatabaseService &database, Needs needs)
{
    SQLite::Database &connection = database.database();
    if (m_connection != connection.getHandle()) {
        connection.exec(numbered(watchChanges));
        m_connection = connection.getHandle();
        m_isBuilt = false;
    }
    // What is read inside a transaction may still be rolled back, and the notes of its writes with
    // it: such reads are read again once the transaction is over.
    const bool inTransaction = transactionIsOpen(database);
    if (!inTransaction && m_builtInTransaction)
        m_isBuilt = false;
    if (!inTransaction && m_soldReadInTransaction)
        m_soldAreCurrent = false;
    const qint64 version = [&] {
        const StatementLease query = database.statement("PRAGMA main.data_version");
        query->executeStep();
        return query->getColumn(0).getInt64();
    }();
    if (!m_isBuilt || version != m_dataVersion) {
        rebuild(database);
        m_dataVersion = version;
        m_builtInTransaction = inTransaction;
        m_readInTransaction.clear();
    } else {
        applyNotedChanges(database, inTransaction);
    }
    if (needs == Needs::soldQuantities && soldNeedWholeSum(database)) {
        clearSaleNotes(database);
        takeSoldTotals(readSoldTotals(database), inTransaction);
    }
    return m_index;
}

void ProductIndexKeeper::rebuild(DatabaseService &database)
{
    database.database().exec(numbered("DELETE FROM temp.search_changed_product{n}"));
    clearSaleNotes(database);
    {
        const StatementLease count = database.statement("SELECT COUNT(*) FROM product");
        count->executeStep();
        m_index.startRebuild(qsizetype(count->getColumn(0).getInt64()));
    }
    const StatementLease rows = database.statement(searchColumns);
    while (rows->executeStep())
        m_index.upsert(rowOf(*rows));
    m_index.finishRebuild();
    m_isBuilt = true;
    m_soldAreCurrent = false;
}

void ProductIndexKeeper::applyNotedChanges(DatabaseService &database, bool inTransaction)
{
    QSet<QString> ids;
    {
        const StatementLease changed =
            database.statement(numbered("SELECT id FROM temp.search_changed_product{n}"));
        while (changed->executeStep() && ids.size() <= rebuildThreshold)
            ids.insert(textAt(*changed, 0));
    }
    ids.unite(m_readInTransaction);
    if (inTransaction)
        m_readInTransaction = ids;
    else
        m_readInTransaction.clear();
    if (ids.isEmpty())
        return;
    if (ids.size() > rebuildThreshold) {
        rebuild(database);
        m_builtInTransaction = inTransaction;
        m_readInTransaction.clear();
        return;
    }
    const std::string readProduct = std::string(searchColumns) + " WHERE id = ?";
    for (const QString &id : ids) {
        const StatementLease product = database.statement(readProduct);
        product->bind(1, id.toStdString());
        if (product->executeStep())
            m_index.upsert(rowOf(*product));
        else
            m_index.remove(id);
    }
    database.statement(numbered("DELETE FROM temp.search_changed_product{n}"))->exec();
}

bool ProductIndexKeeper::soldNeedWholeSum(DatabaseService &database)
{
    if (!m_soldAreCurrent)
        return true;
    if (database.statement(numbered("SELECT 1 FROM temp.search_changed_sales{n}"))->executeStep())
        return true;
    // Lines added inside a transaction may still be rolled back: they are read whole after it.
    if (transactionIsOpen(database)) {
        return database.statement(numbered("SELECT 1 FROM temp.search_added_sales{n}"))
            ->executeStep();
    }
    return !addSoldOfAddedSales(database);
}

ProductIndexKeeper::SoldTotals ProductIndexKeeper::readSoldTotals(StatementSource &source)
{
    SoldTotals totals;
    {
        const StatementLease sold = source.statement(soldQuantities);
        while (sold->executeStep()) {
            if (!sold->getColumn(1).isNull())
                totals.quantities.insert(textAt(*sold, 0), sold->getColumn(1).getDouble());
        }
    }
    const StatementLease last = source.statement(
        "SELECT (SELECT MAX(rowid) FROM sale), (SELECT MAX(rowid) FROM sale_item)");
    last->executeStep();
    totals.lastSaleRowId = last->getColumn(0).getInt64();
    totals.lastItemRowId = last->getColumn(1).getInt64();
    return totals;
}

void ProductIndexKeeper::takeSoldTotals(SoldTotals totals, bool inTransaction)
{
    m_index.setSoldQuantities(totals.quantities);
    m_soldLastSaleRowId = totals.lastSaleRowId;
    m_soldLastItemRowId = totals.lastItemRowId;
    m_soldAreCurrent = true;
    m_soldReadInTransaction = inTransaction;
}

bool ProductIndexKeeper::addSoldOfAddedSales(DatabaseService &database)
{
    struct Line
    {
        QString productId;
        double quantity;
    };
    std::vector<Line> lines;
    qint64 lastSale = m_soldLastSaleRowId;
    qint64 lastItem = m_soldLastItemRowId;
    {
        const StatementLease added = database.statement(numbered(addedSaleLines));
        added->bind(1, static_cast<int64_t>(m_soldLastItemRowId));
        while (added->executeStep()) {
            const qint64 sale = added->getColumn(0).getInt64();
            const qint64 item = added->getColumn(1).getInt64();
            // A line of a sale already summed, or stored before a line of an earlier sale, is not
            // last in the whole sum's order.
            if (sale <= m_soldLastSaleRowId || sale < lastSale || item <= lastItem ||
                lines.size() >= addedLinesThreshold)
                return false;
            lastSale = sale;
            lastItem = item;
            lines.push_back({textAt(*added, 2), added->getColumn(3).getDouble()});
        }
    }
    for (const Line &line : lines)
        m_index.addSoldQuantity(line.productId, line.quantity);
    m_soldLastSaleRowId = lastSale;
    m_soldLastItemRowId = lastItem;
    database.statement(numbered("DELETE FROM temp.search_added_sales{n}"))->exec();
    return true;
}

void ProductIndexKeeper::clearSaleNotes(DatabaseService &database)
{
    database.database().exec(numbered("DELETE FROM temp.search_changed_sales{n}; "
                                      "DELETE FROM temp.search_added_sales{n}"));
    ++m_saleNotesCleared;
}

QCoro::Task<> ProductIndexKeeper::prepareSoldQuantities(DatabaseService &database,
                                                        BackgroundReader &reads)
{
    if (m_soldSumming) {
        const QFuture<void> underWay = *m_soldSumming;
        co_await underWay;
        co_return;
    }
    current(database);
    if (transactionIsOpen(database) || !soldNeedWholeSum(database))
        co_return;
    // Sales written from here on are noted again and added to what the worker sums, unless its
    // snapshot already holds them: it counts lines up to the last one it saw.
    clearSaleNotes(database);
    const int notesCleared = m_saleNotesCleared;
    QPromise<void> summed;
    m_soldSumming = summed.future();
    summed.start();
    const std::weak_ptr<int> alive = m_lifetime;
    std::optional<SoldTotals> totals;
    try {
        auto sumAll = [](ReadConnection &connection) { return readSoldTotals(connection); };
        totals = co_await reads.read(std::move(sumAll));
    } catch (const std::exception &) {
        // Left to the next use, which sums them on its own thread and reports what fails.
    }
    summed.finish();
    if (alive.expired())
        co_return;
    m_soldSumming.reset();
    // The notes taken meanwhile complete the worker's sums unless something cleared them (sums
    // read whole here, or a commit by another connection that rebuilt the index).
    current(database);
    if (totals && m_saleNotesCleared == notesCleared)
        takeSoldTotals(std::move(*totals), false);
}

} // namespace pellacorda
