/*
 * Checks the life of a TransactionGuard against a real database: constructing it begins a write
 * transaction, commit keeps the rows, and leaving the scope without a commit rolls them back.
 * Every test, and every row of the table-driven one, uses a fresh TestDatabase, so the counts
 * start from an empty customer table.
 */
#include "core/storage/transaction_guard.h"

#include "core/domain/errors.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace pellacorda {
namespace {

using fixtures::TestDatabase;

int customers(SQLite::Database &database)
{
    return database.execAndGet("SELECT COUNT(*) FROM customer").getInt();
}

void insertCustomer(SQLite::Database &database, const char *id)
{
    database.exec(std::string("INSERT INTO customer (id, name) VALUES ('") + id + "', 'Ana')");
}

TEST(TransactionGuardTest, RowsStandTogetherOnlyWhenCommitted)
{
    struct Row
    {
        const char *name;
        // Runs inside the guard's scope after both inserts, so it can commit, throw or do nothing.
        std::function<void(TransactionGuard &)> end;
        int customersAfter;
    };
    const Row rows[] = {
        {"a commit keeps both rows", [](TransactionGuard &guard) { guard.commit(); }, 2},
        {"an exception before the commit undoes both rows",
         [](TransactionGuard &) { throw std::runtime_error("falhou"); }, 0},
        {"a scope left without a commit undoes both rows", [](TransactionGuard &) {}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        try {
            // Declared inside the try so that it is destroyed, and any rollback done, before the
            // customers are counted.
            TransactionGuard guard(database);
            insertCustomer(database, "c1");
            insertCustomer(database, "c2");
            row.end(guard);
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(customers(database), row.customersAfter);
        // The connection is out of the transaction, whatever the end: the next guard begins.
        TransactionGuard next(database);
        next.commit();
    }
}

TEST(TransactionGuardTest, TheWriteLockIsTakenAtTheBeginning)
{
    TestDatabase test;
    TransactionGuard guard(test.database());
    SQLite::Database other(test.path().toStdString(), SQLite::OPEN_READWRITE);
    // SQLite allows one writer at a time, so this fails although the guard has not written a row
    // yet.
    EXPECT_THROW(other.exec("BEGIN IMMEDIATE"), SQLite::Exception)
        << "another writer could change what this write checked";
}

TEST(TransactionGuardTest, MisuseFailsBeforeAnythingIsWritten)
{
    TestDatabase test;
    SQLite::Database &database = test.database();
    TransactionGuard guard(database);
    insertCustomer(database, "c1");
    // SQLite refuses a BEGIN inside a transaction. The failed attempt must leave the outer
    // transaction open, or the commit that follows could not keep c1.
    EXPECT_THROW(TransactionGuard nested(database), SQLite::Exception);
    guard.commit();
    EXPECT_THROW(guard.commit(), StateError);
    EXPECT_EQ(customers(database), 1);
}

} // namespace
} // namespace pellacorda
