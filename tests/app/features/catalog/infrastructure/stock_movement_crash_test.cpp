#include "support/test_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <random>

namespace pellacorda {
namespace {

// The child commits one movement of a thousandth per transaction and prints each number after
// its commit returned; it is killed at random moments, mid-transaction or mid-commit included.
TEST(StockMovementCrashTest, EveryReturnedCommitSurvivesAKill)
{
    fixtures::TestDatabase test;
    test.database().exec(
        "INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, "
        "created_date) VALUES ('p1', 'Parafuso', '', 0.5, 't')");
    test.reopen(); // the child is the only writer

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> extraMilliseconds(0, 40);
    const QString writer =
        QCoreApplication::applicationDirPath() + QStringLiteral("/stock_movement_writer");

    int acknowledged = 0; // movements whose commit returned, over every run
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess child;
        child.start(writer, {test.path()});
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "the writer committed nothing";
        QThread::msleep(extraMilliseconds(random));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                acknowledged = std::max(acknowledged, line.toInt() + 1);
        }

        SQLite::Database database(test.path().toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(database.execAndGet("PRAGMA integrity_check").getString(), "ok");
        const int stored = database.execAndGet("SELECT COUNT(*) FROM stock_movement").getInt();
        EXPECT_GE(stored, acknowledged);
        // No gap, and the balance moved with exactly the movements that stand.
        EXPECT_EQ(database
                      .execAndGet("SELECT COALESCE(MAX(CAST(SUBSTR(id, 3) AS INTEGER)), -1) "
                                  "FROM stock_movement")
                      .getInt(),
                  stored - 1);
        EXPECT_EQ(database.execAndGet("SELECT SUM(delta_millis) FROM stock_movement").getInt(),
                  stored);
        EXPECT_EQ(database.execAndGet("SELECT stock_quantity FROM product").getDouble(),
                  stored / 1000.0);
    }
    EXPECT_GT(acknowledged, 10);
}

} // namespace
} // namespace pellacorda
