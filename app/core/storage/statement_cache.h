#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace pellacorda {

// A prepared statement borrowed from the connection's cache, for the scope of one use:
//
//     StatementLease query = database.statement("SELECT ... WHERE id = ?");
//     query->bind(1, id);
//     while (query->executeStep()) ...
//
// While the lease lives, the statement is its holder's alone. When the lease ends, however the
// scope is left (an exception mid-step included), the statement is reset and its bindings are
// cleared: no cached statement keeps a read open, which would hold back other connections'
// checkpoints and pin this connection to an old snapshot, and no value bound for one use reaches
// the next. A lease must end before the connection's service does.
class StatementLease
{
public:
    StatementLease(StatementLease &&other) noexcept;
    StatementLease &operator=(StatementLease &&) = delete;
    ~StatementLease();

    SQLite::Statement &operator*() const { return *m_statement; }
    SQLite::Statement *operator->() const { return m_statement; }

private:
    friend class StatementCache;
    StatementLease(SQLite::Statement &cached, bool &leased);
    explicit StatementLease(std::unique_ptr<SQLite::Statement> ownStatement);

    SQLite::Statement *m_statement;
    bool *m_leased = nullptr; // the cache's mark, for a cached statement
    std::unique_ptr<SQLite::Statement> m_ownStatement;
};

// The prepared statements of one connection, keyed by their SQL text, each prepared once. SQLite
// prepares a statement again by itself when the schema changed; the program changes the schema
// only while the file opens, before anything is leased, so a statement's column count stays
// what it was prepared with.
class StatementCache
{
public:
    explicit StatementCache(SQLite::Database &connection);
    ~StatementCache();

    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of `sql`, prepared on its first lease. A statement whose lease has not ended
    // yet is prepared afresh for the second holder and dropped after its use. Throws SQLite's
    // error for SQL that does not prepare.
    StatementLease lease(std::string_view sql);

private:
    // SQL texts are the program's own, so the cache stays small; past this bound, a program that
    // builds many variants of a query starts afresh instead of growing.
    static constexpr std::size_t maxStatements = 256;

    struct Entry;
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };

    void dropUnleased();

    SQLite::Database &m_connection;
    std::unordered_map<std::string, std::unique_ptr<Entry>, TextHash, std::equal_to<>> m_entries;
};

} // namespace pellacorda
