#pragma once

#include "core/domain/account_scope.h"
#include "core/domain/errors.h"
#include "core/storage/statement_cache.h"
#include "core/storage/statement_source.h"

#include <QString>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace pellacorda {

// The local database cannot be used (it cannot be opened, was written by a newer program), or an
// account wipe was refused. Reads as its message alone.
class DatabaseError : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

// Owner of the local SQLite file and of the process's one connection, which every store borrows.
// The first `database()` opens the file and brings its schema to the current version; the
// connection then lives as long as the service. Start-up builds the one service and hands it to
// every feature's stores, which
// - write several rows in one TransactionGuard on `database()` (transaction_guard.h);
// - lease their frequent statements through `statement()` (statement_cache.h);
// - when their rows exist only here until they are sent, add a count of them to the wipe's
//   guard (account_wipe_guard.cpp), so switching accounts never deletes them.
class DatabaseService : public StatementSource
{
public:
    static constexpr int schemaVersion = 22;

    // The file `pellacordadesktop.db` in the program's application-data folder.
    DatabaseService();
    explicit DatabaseService(QString filePath);
    ~DatabaseService() override;

    DatabaseService(const DatabaseService &) = delete;
    DatabaseService &operator=(const DatabaseService &) = delete;

    static QString defaultDatabasePath();

    // The open connection; opens, creates or upgrades the file on first use. Throws DatabaseError.
    SQLite::Database &database();
    // The prepared statement of `sql` on that connection, leased from its cache (see
    // StatementLease). Throws DatabaseError when the file cannot be opened, SQLite's error when
    // the SQL does not prepare.
    StatementLease statement(std::string_view sql) override;
    // A new read-only connection to the file `database()` opened, for a worker thread's heavy
    // reads (background_reader.h): with WAL it reads while this connection writes, and sees what
    // was committed when its read began. Touches nothing of this connection, so any thread may
    // call it once `database()` has opened the file. Throws DatabaseError.
    std::unique_ptr<SQLite::Database> openReadConnection() const;

    // Makes the database hold the data of the account `email` signs in with: wipes another
    // account's data (always when `forceReset`) and returns true when it did. A blank e-mail
    // changes nothing.
    bool prepareForAccount(const QString &email, bool forceReset = false);
    // As above for a signed-in account: a salesperson, or an account of the same known branch
    // owner as the data's account, works on the shop's data as it is and never wipes it; a
    // salesperson of another known shop is refused. Every failure, SQLite's own included, is a
    // DatabaseError: the caller must not go on over data it could not put aside.
    bool prepareForAccount(const AccountScope &account, bool forceReset = false);
    // Deletes the local business data and every other account's local copy, keeping `email`'s.
    // Refused with DatabaseError, deleting nothing, while the data holds work that exists nowhere
    // else: sales not yet sent, an open cash session, other local accounts not yet sent, products
    // not yet synchronised (see refuseWipeWhileWorkIsPending).
    void resetForNewAccount(const QString &email);
    // Throws the refusal `resetForNewAccount(email)` would throw, reading only: a caller learns
    // it before it starts work that the wipe has to follow.
    void refuseResetWhileWorkIsPending(const QString &email);
    std::optional<QString> getActiveAccountEmail();
    void setActiveAccountEmail(const QString &email);

private:
    std::unique_ptr<SQLite::Database> openDatabase(const QString &path);
    bool switchDataToAccount(const AccountScope &account, bool forceReset);

    QString m_filePath; // empty: the default path, resolved at the open
    QString m_openedPath; // the file of m_database, for the read connections
    std::unique_ptr<SQLite::Database> m_database;
    std::unique_ptr<StatementCache> m_statements; // of m_database, and destroyed before it
};

} // namespace pellacorda
