/*
 * Checks that a leased statement carries nothing over from one holder to the next: no open read,
 * no bindings, no shared row position. Each test builds its own TestDatabase and takes its leases
 * from that database's service, and the scope of a lease decides when its statement is given back.
 * The first test also opens a second connection to the same file, which shows whether the first
 * one still holds a read.
 */
#include "core/storage/statement_cache.h"

#include "core/storage/transaction_guard.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pellacorda {
namespace {

using fixtures::TestDatabase;

const char *const customerNames = "SELECT name FROM customer ORDER BY id";

void insertCustomers(SQLite::Database &database)
{
    database.exec("INSERT INTO customer (id, name) VALUES ('c1', 'Ana'), ('c2', 'Bia'), "
                  "('c3', 'Caio')");
}

TEST(StatementCacheTest, AStatementThatThrewMidStepHoldsNoReadOpen)
{
    TestDatabase test;
    insertCustomers(test.database());
    try {
        StatementLease names = test.service().statement(customerNames);
        ASSERT_TRUE(names->executeStep());
        // The lease is destroyed as the exception unwinds, with its statement still on the first
        // of three rows.
        throw std::runtime_error("a row the reader could not use");
    } catch (const std::runtime_error &) {
    }

    // A reader still on its snapshot would keep the checkpoint from emptying the log, and this
    // connection would still see the customers as they were.
    SQLite::Database other(test.path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("INSERT INTO customer (id, name) VALUES ('c4', 'Davi')");
    SQLite::Statement checkpoint(other, "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(checkpoint.executeStep());
    EXPECT_EQ(checkpoint.getColumn(0).getInt(), 0) << "the checkpoint was blocked by a reader";

    StatementLease names = test.service().statement(customerNames);
    int count = 0;
    while (names->executeStep())
        ++count;
    EXPECT_EQ(count, 4);
    TransactionGuard transaction(test.database());
    test.database().exec("UPDATE customer SET name = 'Ana Maria' WHERE id = 'c1'");
    transaction.commit();
}

TEST(StatementCacheTest, ALeaseStartsWithoutTheBindingsOfThePreviousOne)
{
    TestDatabase test;
    // SQLite reads an unbound parameter as NULL, so this gives 0 while a value is bound and 1 once
    // the binding is cleared. Resetting a statement does not clear its bindings.
    const char *sql = "SELECT ?1 IS NULL";
    {
        StatementLease first = test.service().statement(sql);
        first->bind(1, "valor");
        ASSERT_TRUE(first->executeStep());
        EXPECT_EQ(first->getColumn(0).getInt(), 0);
    }
    StatementLease second = test.service().statement(sql);
    ASSERT_TRUE(second->executeStep());
    EXPECT_EQ(second->getColumn(0).getInt(), 1);
}

TEST(StatementCacheTest, TheSameSqlLeasedTwiceAtOnceGivesEachHolderItsOwnStatement)
{
    TestDatabase test;
    insertCustomers(test.database());
    StatementLease outer = test.service().statement(customerNames);
    ASSERT_TRUE(outer->executeStep());
    {
        StatementLease inner = test.service().statement(customerNames);
        EXPECT_NE(&*inner, &*outer);
        ASSERT_TRUE(inner->executeStep());
        EXPECT_EQ(inner->getColumn(0).getString(), "Ana");
    }
    // The outer read moves from Ana to Bia; a statement that had been reset would give Ana again.
    ASSERT_TRUE(outer->executeStep());
    EXPECT_EQ(outer->getColumn(0).getString(), "Bia") << "the inner lease reset the outer's read";
}

} // namespace
} // namespace pellacorda
