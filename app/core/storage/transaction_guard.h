#pragma once

namespace SQLite {
class Database;
}

namespace pellacorda {

enum class TransactionLock {
    // BEGIN IMMEDIATE: takes the write lock at once, so what the write reads and checks before it
    // writes cannot change under it. The lock of every store's write.
    immediate,
    // BEGIN EXCLUSIVE: also keeps other connections from reading, as a schema change needs.
    exclusive,
    // BEGIN: takes no lock until the first statement; on a read-only connection, it holds one
    // snapshot of the file for every statement of a read.
    deferred,
};

// The one way to write several rows that stand or fall together. The constructor begins the
// transaction; `commit()` ends it, once; leaving the scope without a commit (an exception, an
// early return) rolls everything back. A transaction that SQLite already rolled back by itself
// (a full disk) is left as it is.
//
//     TransactionGuard transaction(database.database());
//     ... reads, checks and writes on the same connection ...
//     transaction.commit();
//
// Guards do not nest: beginning one while the connection is inside a transaction fails with
// SQLite's error, before anything is written.
class TransactionGuard
{
public:
    explicit TransactionGuard(SQLite::Database &connection,
                              TransactionLock lock = TransactionLock::immediate);
    ~TransactionGuard();

    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    // Makes every write since the constructor permanent. Throws SQLite's error when the commit
    // fails (the guard then rolls back), and StateError when called a second time.
    void commit();

private:
    SQLite::Database &m_connection;
    bool m_committed = false;
};

} // namespace pellacorda
