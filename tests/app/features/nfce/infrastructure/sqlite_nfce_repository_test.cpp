/*
 * Runs SqliteNfceRepository on a test database and checks what it stores, what it refuses and how
 * it splits large lookups. Records are saved once per sale, and later calls change paths or
 * cancellation in place, looked up by sale id. A trace hook on the same connection counts the
 * placeholders of the SELECT statements, which shows the batching that the returned map alone
 * would hide. The fixture gives each test its own database object and repository.
 */
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"

#include "core/storage/database_service.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The id has a default, so two calls with different sales clash on the id unless one is given. The
// half second in issuedAt makes the equality checks cover fractions too.
NfceRecord recordOf(const QString &saleId, const QString &id = QStringLiteral("nfce-1"))
{
    return NfceRecord({.id = id,
                       .saleId = saleId,
                       .remoteSaleId = QStringLiteral("remote-1"),
                       .accessKey = QStringLiteral("35250312345678000199650010000001231000001234"),
                       .number = 123,
                       .qrCode = QStringLiteral("https://sefaz.example/qr"),
                       .issuedAt = *parseIsoTimestamp(QStringLiteral("2026-12-27T10:00:00.5"))});
}

// The number of placeholders of every SELECT the connection runs.
struct SelectCounter
{
    // SQLite keeps this object's address as the callback context, so the counter must stay where
    // it was built while tracing is on.
    explicit SelectCounter(SQLite::Database &database) : handle(database.getHandle())
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &SelectCounter::traced, this);
    }
    // An empty mask and null callback stop the tracing before the address held by the connection
    // goes stale.
    ~SelectCounter() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }

    static int traced(unsigned, void *self, void *statement, void *)
    {
        // sqlite3_sql gives the statement's text with its "?" marks unexpanded, so counting them
        // gives the number of bound values.
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (sql.startsWith(QStringLiteral("SELECT")))
            static_cast<SelectCounter *>(self)->placeholders.push_back(int(sql.count(u'?')));
        return 0;
    }

    sqlite3 *handle;
    std::vector<int> placeholders;
};

struct RepositoryFixture : ::testing::Test
{
    fixtures::TestDatabase database;
    // Declared after the database whose service it uses, so it is built later and destroyed first.
    SqliteNfceRepository records{database.service()};
};

TEST_F(RepositoryFixture, StoresOneRecordPerSaleAndNeverReplacesIt)
{
    const NfceRecord record = recordOf(QStringLiteral("sale-1"));
    records.save(record);
    records.save(record); // the same record again: nothing happens
    EXPECT_EQ(records.getBySaleId(QStringLiteral("sale-1")), record);
    EXPECT_FALSE(records.getBySaleId(QStringLiteral("sale-2")));

    // Two separate conflicts are refused: a second id for a stored sale here, then a stored id for
    // another sale below. The reads afterwards show that neither attempt left a trace.
    EXPECT_THROW(records.save(recordOf(QStringLiteral("sale-1"), QStringLiteral("nfce-2"))),
                 DatabaseError);
    EXPECT_THROW(records.save(recordOf(QStringLiteral("sale-2"), QStringLiteral("nfce-1"))),
                 DatabaseError);
    EXPECT_EQ(records.getBySaleId(QStringLiteral("sale-1")), record);
    EXPECT_FALSE(records.getBySaleId(QStringLiteral("sale-2")));
}

TEST_F(RepositoryFixture, PathsAndCancellationChangeOnlyTheirColumns)
{
    records.save(recordOf(QStringLiteral("sale-1")));
    // nullopt means "leave this column alone": the second call must not erase the PDF path set by
    // the first. The third names an unknown sale and passes without an error.
    records.updateLocalPaths(QStringLiteral("sale-1"), QStringLiteral("/d/a.pdf"), std::nullopt);
    records.updateLocalPaths(QStringLiteral("sale-1"), std::nullopt, QStringLiteral("/d/a.xml"));
    records.updateLocalPaths(QStringLiteral("sale-9"), QStringLiteral("/d/x.pdf"), std::nullopt);
    // The single microsecond shows that the time is stored without rounding to milliseconds.
    const TimePoint when = *parseIsoTimestamp(QStringLiteral("2026-12-27T10:20:00.000001"));
    records.markCancelled(QStringLiteral("sale-1"), when, QStringLiteral("Erro na digitação"),
                          std::nullopt);

    const NfceRecord stored = *records.getBySaleId(QStringLiteral("sale-1"));
    EXPECT_EQ(stored.pdfPath(), "/d/a.pdf");
    EXPECT_EQ(stored.xmlPath(), "/d/a.xml");
    EXPECT_EQ(stored.status(), NfceStatus::cancelled);
    EXPECT_EQ(stored.cancelJustification(), "Erro na digitação");
    EXPECT_EQ(stored.cancelledAt(), when);
    EXPECT_FALSE(stored.xmlCancellationUrl());
    EXPECT_EQ(stored.accessKey(), recordOf(QStringLiteral("sale-1")).accessKey());
}

TEST_F(RepositoryFixture, ReadsManySalesInQueriesOfAtMostTwoHundredIds)
{
    QStringList ids;
    for (int i = 0; i < 450; ++i)
        ids.append(QStringLiteral("sale-%1").arg(i));
    // The stored sales sit at the edges of the batches: 0 and 199 in the first, 200 at the start
    // of the second, 449 at the end of the third.
    for (int i : {0, 199, 200, 449})
        records.save(recordOf(ids.at(i), QStringLiteral("nfce-%1").arg(i)));

    struct Row
    {
        const char *name;
        QStringList ids;
        std::vector<int> placeholders;
        qsizetype found;
    };
    // 450 ids split into 200 + 200 + 50. Blank ids are dropped and repeats merged before binding,
    // so four entries become one placeholder, and a list of blanks runs no SELECT at all.
    const Row rows[] = {
        {"450 distinct ids", ids, {200, 200, 50}, 4},
        {"empty, blank and repeated",
         {QString(), QStringLiteral("  "), ids.at(0), ids.at(0)},
         {1},
         1},
        {"only blanks", {QString(), QStringLiteral(" ")}, {}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so the counts start from nothing and its hook is gone before
        // the next one is set.
        SelectCounter counter(database.database());
        const QMap<QString, NfceRecord> found = records.getBySaleIds(row.ids);
        EXPECT_EQ(counter.placeholders, row.placeholders);
        EXPECT_EQ(found.size(), row.found);
    }
    // The result is keyed by sale id, checked on the last id of the last batch.
    EXPECT_EQ(records.getBySaleIds(ids).value(ids.at(449)).id(), "nfce-449");
}

} // namespace
} // namespace pellacorda
