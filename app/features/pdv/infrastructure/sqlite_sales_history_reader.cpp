#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"

#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "features/pdv/infrastructure/sale_search_index.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace pellacorda {

struct SqliteSalesHistoryReader::Search
{
    std::mutex mutex;
    SaleSearchIndex index; // guarded by mutex
    std::atomic<bool> built = false; // the index has caught up with the file once
};

namespace {

constexpr qsizetype pageSize = SalesHistoryList::pageSize;

// Where a row sits in the history's order.
struct RowKey
{
    std::string createdDate;
    qint64 rowid = 0;
};

// The sales of a period in the history's order, as the file held them when the query ran: the
// row ids up to `maxRowid`, created at `since` or later (every one when it is empty).
struct PeriodRange
{
    std::string since;
    qint64 maxRowid = 0;
};

// What a query found on the worker.
struct Found
{
    qsizetype count = 0;
    std::variant<PeriodRange, std::vector<qint64>> rows; // the range, or the matches' row ids
    QList<Sale> firstPage;
};

// The keys of `count` rows of the range from the first one after `after` (from its start when
// none), `skip` rows further on.
std::vector<RowKey> rangeKeys(StatementSource &source,
                              const PeriodRange &range,
                              const std::optional<RowKey> &after,
                              qsizetype skip,
                              qsizetype count)
{
    std::string sql = "SELECT s.created_date, s.rowid FROM sale s WHERE s.rowid <= ?1";
    if (!range.since.empty())
        sql += " AND s.created_date >= ?2";
    if (after)
        sql += " AND (s.created_date, s.rowid) < (?3, ?4)";
    sql += " ORDER BY s.created_date DESC, s.rowid DESC LIMIT ?5 OFFSET ?6";
    StatementLease query = source.statement(sql);
    query->bind(1, int64_t(range.maxRowid));
    if (!range.since.empty())
        query->bind(2, range.since);
    if (after) {
        query->bind(3, after->createdDate);
        query->bind(4, int64_t(after->rowid));
    }
    query->bind(5, int64_t(count));
    query->bind(6, int64_t(skip));
    std::vector<RowKey> keys;
    while (query->executeStep())
        keys.push_back({query->getColumn(0).getString(), query->getColumn(1).getInt64()});
    return keys;
}

// The sales of the row ids, in their order; at most a page of them.
QList<Sale> salesOfRows(StatementSource &source, const std::vector<qint64> &rowids)
{
    static const std::string sql = [] {
        std::string text = "WITH wanted(position, wanted_rowid) AS (VALUES ";
        for (qsizetype i = 0; i < pageSize; ++i)
            text += i == 0 ? "(?, ?)" : ", (?, ?)";
        return text + R"sql()
            SELECT s.*, r.number AS receipt_number
            FROM wanted JOIN sale s ON s.rowid = wanted.wanted_rowid
            LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
            ORDER BY wanted.position)sql";
    }();
    StatementLease query = source.statement(sql);
    for (size_t i = 0; i < rowids.size() && i < size_t(pageSize); ++i) {
        query->bind(int(2 * i + 1), int64_t(i));
        query->bind(int(2 * i + 2), int64_t(rowids[i]));
    }
    return readStoredSales(source, *query);
}

std::vector<qint64> rowidsOf(const std::vector<RowKey> &keys)
{
    std::vector<qint64> rowids;
    rowids.reserve(keys.size());
    for (const RowKey &key : keys)
        rowids.push_back(key.rowid);
    return rowids;
}

qint64 singleInteger(StatementSource &source, const std::string &sql, const std::string &bound)
{
    StatementLease query = source.statement(sql);
    if (!bound.empty())
        query->bind(1, bound);
    query->executeStep();
    return query->getColumn(0).getInt64();
}

qint64 countSince(StatementSource &source, const std::string &since)
{
    // Without a period the count is SQLite's own over its smallest index.
    return since.empty()
               ? singleInteger(source, "SELECT COUNT(*) FROM sale", since)
               : singleInteger(source, "SELECT COUNT(*) FROM sale WHERE created_date >= ?", since);
}

PeriodRange rangeSince(StatementSource &source, const std::string &since)
{
    return {since,
            singleInteger(source, "SELECT COALESCE(MAX(rowid), 0) FROM sale", std::string())};
}

Found findInRange(ReadConnection &connection, const std::string &since)
{
    PeriodRange range = rangeSince(connection, since);
    Found found;
    found.count = qsizetype(countSince(connection, since));
    found.firstPage =
        salesOfRows(connection, rowidsOf(rangeKeys(connection, range, std::nullopt, 0, pageSize)));
    found.rows = std::move(range);
    return found;
}

// The later pages of a period read on the UI thread's connection. Each page read remembers
// where it ended, so the next one starts there instead of counting its way from the top.
class RangePages
{
public:
    RangePages(DatabaseService &database, PeriodRange range)
        : m_database(database), m_range(std::move(range))
    {
    }

    QList<Sale> operator()(qsizetype start, qsizetype count)
    {
        auto known = m_ends.upper_bound(start);
        std::optional<RowKey> after;
        qsizetype from = 0;
        if (known != m_ends.begin()) {
            --known;
            from = known->first;
            after = known->second;
        }
        const std::vector<RowKey> keys = rangeKeys(m_database, m_range, after, start - from, count);
        if (!keys.empty())
            m_ends[start + qsizetype(keys.size())] = keys.back();
        return salesOfRows(m_database, rowidsOf(keys));
    }

private:
    DatabaseService &m_database;
    PeriodRange m_range;
    std::map<qsizetype, RowKey> m_ends; // position after a page read: the key of its last row
};

} // namespace

SqliteSalesHistoryReader::SqliteSalesHistoryReader(DatabaseService &database,
                                                   BackgroundReader &reader)
    : m_database(database), m_reader(reader), m_search(std::make_shared<Search>())
{
}

SqliteSalesHistoryReader::~SqliteSalesHistoryReader() = default;

QCoro::Task<SalesHistoryList> SqliteSalesHistoryReader::find(SalesHistoryQuery query)
{
    const std::optional<TimePoint> start = salesPeriodStart(query.period, query.now);
    const std::string since = start ? localIsoTimestamp(*start).toStdString() : std::string();
    const bool searching = !query.search.trimmed().isEmpty();
    auto readFound = [search = m_search, since, text = query.search,
                      searching](ReadConnection &connection) {
        if (!searching)
            return findInRange(connection, since);
        const std::lock_guard lock(search->mutex);
        search->index.catchUp(connection);
        search->built = true;
        const qsizetype inPeriod =
            since.empty() ? search->index.size() : qsizetype(countSince(connection, since));
        Found found;
        std::vector<qint64> matches = search->index.find(text, inPeriod);
        found.count = qsizetype(matches.size());
        found.firstPage = salesOfRows(
            connection, std::vector<qint64>(matches.begin(),
                                            matches.begin() + qMin(ptrdiff_t(pageSize),
                                                                   ptrdiff_t(matches.size()))));
        found.rows = std::move(matches);
        return found;
    };
    Found found = co_await m_reader.read(std::move(readFound));

    SalesHistoryList::PageReader pages;
    if (auto *range = std::get_if<PeriodRange>(&found.rows)) {
        pages = RangePages(m_database, std::move(*range));
    } else {
        auto matches = std::make_shared<const std::vector<qint64>>(
            std::move(std::get<std::vector<qint64>>(found.rows)));
        pages = [&database = m_database, matches](qsizetype start, qsizetype count) {
            return salesOfRows(database, std::vector<qint64>(matches->begin() + start,
                                                             matches->begin() + start + count));
        };
    }
    co_return SalesHistoryList(found.count, std::move(found.firstPage), std::move(pages));
}

bool SqliteSalesHistoryReader::searchIsPrepared() const
{
    return m_search->built;
}

QCoro::Task<> SqliteSalesHistoryReader::readEverySale(SalePageTaker take)
{
    auto readPages = [take = std::move(take)](ReadConnection &connection) {
        const PeriodRange every = rangeSince(connection, std::string());
        std::optional<RowKey> after;
        for (;;) {
            const std::vector<RowKey> keys = rangeKeys(connection, every, after, 0, pageSize);
            if (keys.empty())
                break;
            take(salesOfRows(connection, rowidsOf(keys)));
            after = keys.back();
        }
    };
    co_await m_reader.read(std::move(readPages));
}

} // namespace pellacorda
