#include "core/storage/transaction_guard.h"

#include "core/domain/errors.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

namespace pellacorda {

TransactionGuard::TransactionGuard(SQLite::Database &connection, TransactionLock lock)
    : m_connection(connection)
{
    switch (lock) {
    case TransactionLock::immediate:
        m_connection.exec("BEGIN IMMEDIATE");
        break;
    case TransactionLock::exclusive:
        m_connection.exec("BEGIN EXCLUSIVE");
        break;
    case TransactionLock::deferred:
        m_connection.exec("BEGIN");
        break;
    }
}

TransactionGuard::~TransactionGuard()
{
    // SQLite ends the transaction itself after some failures; a ROLLBACK then would only fail.
    if (m_committed || sqlite3_get_autocommit(m_connection.getHandle()))
        return;
    try {
        m_connection.exec("ROLLBACK");
    } catch (...) {
        // The writes stay uncommitted and invisible; the next guard's BEGIN fails loudly instead of
        // writing into this transaction.
    }
}

void TransactionGuard::commit()
{
    if (m_committed)
        throw StateError(QStringLiteral("A transação já foi confirmada."));
    m_connection.exec("COMMIT");
    m_committed = true;
}

} // namespace pellacorda
