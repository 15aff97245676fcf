/*
 * Kills a sale-writing child process again and again and checks that the database still holds each
 * acknowledged sale complete. The test seeds two products and a cash session, then loops: start
 * the writer, wait for its first output, kill it after a random delay, collect the printed ids and
 * inspect the database on a fresh connection. The set of acknowledged ids grows across rounds, so
 * sales of early rounds are checked again after each later kill. The loop ends when enough ids are
 * collected, at the first failed check, or when the rounds run out.
 */
#include "core/storage/row_maps.h"
#include "features/cash_register/domain/cash_session.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <random>

namespace pellacorda {
namespace {

constexpr int wanted = 2000;
constexpr int startingKitchenStock = 1000000;
constexpr int startingCheeseGrams = 100000000; // thousandths of a kilogram

qint64 countOf(SQLite::Database &database, const std::string &sql)
{
    return database.execAndGet(sql).getInt64();
}

// What every stored sale must be after any kill: whole, numbered 1..n, its stock moved.
void expectOnlyWholeSales(SQLite::Database &database, const QSet<QString> &acknowledged)
{
    EXPECT_EQ(database.execAndGet("PRAGMA integrity_check").getString(), "ok");
    const qint64 stored = countOf(database, "SELECT COUNT(*) FROM sale");
    // More sales may be stored than acknowledged: a kill can land after the commit but before the
    // id is printed.
    EXPECT_GE(stored, acknowledged.size());
    SQLite::Statement ids(database, "SELECT id FROM sale");
    QSet<QString> storedIds;
    while (ids.executeStep())
        storedIds.insert(QString::fromStdString(ids.getColumn(0).getString()));
    EXPECT_TRUE(storedIds.contains(acknowledged)) << "an acknowledged sale is missing";

    // Each sale has all of its rows.
    EXPECT_EQ(countOf(database, R"sql(
        SELECT COUNT(*) FROM sale s WHERE
            (SELECT COUNT(*) FROM sale_receipt_number r WHERE r.sale_id = s.id) != 1
            OR (SELECT COUNT(*) FROM sale_item i WHERE i.sale_id = s.id) != 2
            OR (SELECT COUNT(*) FROM payment p WHERE p.sale_id = s.id) != 2
            OR (SELECT COUNT(*) FROM production_order o WHERE o.sale_id = s.id) != 1
            OR (SELECT COUNT(*) FROM stock_movement m WHERE m.sale_id = s.id
                AND m.kind = 'sale') != 2
            OR (SELECT ROUND(SUM(c.amount) * 100) FROM cash_movement c
                WHERE c.reference_id = s.id AND c.type = 'sale') != 3520
    )sql"),
              0);
    // No row stands without its sale.
    EXPECT_EQ(countOf(database, R"sql(
        SELECT (SELECT COUNT(*) FROM sale_receipt_number WHERE sale_id NOT IN (SELECT id FROM sale))
             + (SELECT COUNT(*) FROM sale_item WHERE sale_id NOT IN (SELECT id FROM sale))
             + (SELECT COUNT(*) FROM payment WHERE sale_id NOT IN (SELECT id FROM sale))
             + (SELECT COUNT(*) FROM production_order WHERE sale_id NOT IN (SELECT id FROM sale))
             + (SELECT COUNT(*) FROM stock_movement WHERE sale_id NOT IN (SELECT id FROM sale))
             + (SELECT COUNT(*) FROM cash_movement WHERE reference_id NOT IN (SELECT id FROM sale))
    )sql"),
              0);
    EXPECT_EQ(countOf(database, "SELECT COUNT(*) FROM sale_receipt_number"), stored);
    // With no sale stored, the defaults 1 and 0 let this check and the next hold for an empty
    // table.
    EXPECT_EQ(countOf(database, "SELECT COALESCE(MIN(number), 1) FROM sale_receipt_number"), 1);
    EXPECT_EQ(countOf(database, "SELECT COALESCE(MAX(number), 0) FROM sale_receipt_number"),
              stored);
    // Each sale takes two lanche and 0.255 kg of queijo: 2 x 12.50 + 0.255 x 40.00 = 35.20, the
    // 3520 cents expected of its cash movements above.
    EXPECT_EQ(countOf(database, "SELECT stock_quantity FROM product WHERE id = 'lanche'"),
              startingKitchenStock - 2 * stored);
    // ROUND must come before CAST, which truncates: a product a hair under 99999745 would
    // otherwise lose one.
    EXPECT_EQ(countOf(database, "SELECT CAST(ROUND(stock_quantity * 1000) AS INTEGER) FROM product "
                                "WHERE id = 'queijo'"),
              startingCheeseGrams - 255 * stored);
}

// The child saves one sale per transaction and prints each id after its save returned; it is
// killed at random moments, mid-transaction or mid-commit included, and started again.
TEST(SaleStoreCrashTest, EveryAcknowledgedSaleSurvivesAKillWhole)
{
    fixtures::TestDatabase test;
    SQLite::Database &setup = test.database();
    // These stocks must agree with the constants above: 100000 kg of queijo is 100000000
    // thousandths.
    setup.exec(R"sql(
        INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name,
                             stock_quantity, print_production_order, created_date)
        VALUES ('lanche', 'X-Burger', '', 12.5, 'UN', 1000000, 1, 't'),
               ('queijo', 'Queijo', '', 40, 'KG', 100000, 0, 't')
    )sql");
    insertRow(test.service(), "cash_session",
              CashSession({.id = QStringLiteral("cx-1"),
                           .operatorId = QStringLiteral("adm-1"),
                           .operatorName = QStringLiteral("Ana"),
                           .openedAt = *parseIsoTimestamp(QStringLiteral("2026-03-05T07:00:00"))})
                  .toMap());
    test.reopen(); // the child is the only writer

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> extraMilliseconds(0, 250);
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/sale_writer");

    QSet<QString> acknowledged;
    for (int round = 0; acknowledged.size() < wanted && round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess child;
        child.start(writer, {test.path()});
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        // Waiting for the first output means a round acknowledges a sale before the kill, so the
        // loop makes progress.
        ASSERT_TRUE(child.waitForReadyRead(60000))
            << "the writer saved nothing: " << child.readAllStandardError().toStdString();
        QThread::msleep(extraMilliseconds(random));
        child.kill();
        // The child must be gone before the file is inspected; output it had already sent can
        // still be read afterwards.
        ASSERT_TRUE(child.waitForFinished(10000));
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                acknowledged.insert(QString::fromUtf8(line));
        }
        // Opening the file lets SQLite recover whatever journal the kill left, which needs write
        // access. The connection closes at the end of the round, before the next child starts.
        SQLite::Database database(test.path().toStdString(), SQLite::OPEN_READWRITE);
        expectOnlyWholeSales(database, acknowledged);
        // The helper's EXPECT checks do not stop the test, so leave here with the database as the
        // failing round left it.
        if (HasFailure())
            return;
    }
    EXPECT_GE(acknowledged.size(), wanted);
}

} // namespace
} // namespace pellacorda
