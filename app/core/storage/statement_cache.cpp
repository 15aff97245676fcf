/*
 * Lends out prepared statements by SQL text. lease marks a free entry as taken, prepares a private
 * statement when the entry is already taken, or stores a new entry; the lease's destructor clears
 * the mark. A lease points straight into its entry, so an entry may be removed only while
 * unmarked.
 */
#include "core/storage/statement_cache.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <utility>

namespace pellacorda {

struct StatementCache::Entry
{
    SQLite::Statement statement;
    bool leased = false;
};

StatementLease::StatementLease(SQLite::Statement &cached, bool &leased)
    : m_statement(&cached), m_leased(&leased)
{
    leased = true;
}

// The raw pointer is declared, and so set, before the move empties the parameter.
StatementLease::StatementLease(std::unique_ptr<SQLite::Statement> ownStatement)
    : m_statement(ownStatement.get()), m_ownStatement(std::move(ownStatement))
{
}

// The emptied source's destructor then does nothing, so the mark is cleared once.
StatementLease::StatementLease(StatementLease &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_leased(std::exchange(other.m_leased, nullptr))
    , m_ownStatement(std::move(other.m_ownStatement))
{
}

StatementLease::~StatementLease()
{
    if (!m_statement || m_ownStatement)
        return;
    // The reset ends the statement's read; its result code repeats the failure of the last step,
    // which the holder has already seen.
    m_statement->tryReset();
    try {
        m_statement->clearBindings();
    } catch (...) {
        // sqlite3_clear_bindings cannot fail on a prepared statement.
    }
    *m_leased = false;
}

StatementCache::StatementCache(SQLite::Database &connection) : m_connection(connection) {}

StatementCache::~StatementCache() = default;

StatementLease StatementCache::lease(std::string_view sql)
{
    auto found = m_entries.find(sql);
    if (found != m_entries.end()) {
        Entry &entry = *found->second;
        if (entry.leased)
            return StatementLease(
                std::make_unique<SQLite::Statement>(m_connection, std::string(sql)));
        return StatementLease(entry.statement, entry.leased);
    }
    // The bound is soft: with 256 entries of which 3 are leased, 253 go and the new one makes 4;
    // with all leased, none goes and the map grows to 257.
    if (m_entries.size() >= maxStatements)
        dropUnleased();
    std::string text(sql);
    // Preparing comes before the insertion, so SQL that fails to prepare leaves no entry behind.
    auto entry = std::make_unique<Entry>(Entry{SQLite::Statement(m_connection, text)});
    Entry &stored = *m_entries.emplace(std::move(text), std::move(entry)).first->second;
    return StatementLease(stored.statement, stored.leased);
}

void StatementCache::dropUnleased()
{
    std::erase_if(m_entries, [](const auto &item) { return !item.second->leased; });
}

} // namespace pellacorda
