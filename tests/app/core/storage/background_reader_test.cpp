/*
 * Runs reads through the background reader on a real database file and checks their thread, their
 * snapshot and their failures. Each read is a callable that receives a read connection on a
 * worker, while the test thread plays the UI thread and writes through the service's own
 * connection. Two semaphores fix the order of the overlapping read and write, so the result does
 * not hang on timing.
 */
#include "core/storage/background_reader.h"

#include "core/domain/errors.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::TestDatabase;

int customersOn(SQLite::Database &database)
{
    return database.execAndGet("SELECT COUNT(*) FROM customer").getInt();
}

void insertCustomer(SQLite::Database &database, const char *id)
{
    SQLite::Statement insert(database, "INSERT INTO customer (id, name) VALUES (?, 'Ana')");
    insert.bind(1, id);
    insert.exec();
}

// The counts start at -1, which COUNT(*) cannot return, so a read that never ran cannot pass for
// an empty table.
struct Seen
{
    int before = -1;
    int after = -1;
    QThread *thread = nullptr;
};

// The UI thread writes while the worker is in the middle of its read: the write does not wait
// for the read, the read keeps the snapshot it began with, and its result comes back to the UI
// thread; the next read sees the write.
TEST(BackgroundReaderTest, ReadsOnAWorkerWhileTheUiThreadWrites)
{
    TestDatabase file;
    insertCustomer(file.database(), "c1");
    BackgroundReader reader(file.service());
    QSemaphore readBegun;
    QSemaphore written;
    auto readAroundTheWrite = [&readBegun, &written](ReadConnection &connection) {
        Seen seen;
        seen.thread = QThread::currentThread();
        seen.before = customersOn(connection.database());
        // Released only after the first count, because that SELECT is what fixes the snapshot.
        // Were it released earlier, the insert could land first and before would be 2.
        readBegun.release();
        written.acquire();
        seen.after = customersOn(connection.database());
        return seen;
    };
    QThread *resultThread = nullptr;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must live until the task has finished.
    auto readAndNoteThread = [&]() -> QCoro::Task<Seen> {
        Seen seen = co_await reader.read(std::move(readAroundTheWrite));
        resultThread = QThread::currentThread();
        co_return seen;
    };
    // A QCoro task starts running when called, so the read is already handed over here, before
    // anything awaits the result.
    QCoro::Task<Seen> reading = readAndNoteThread();
    // Blocks this thread without running its event loop, so the worker has to begin the read
    // without help from it. The limit is ten seconds.
    ASSERT_TRUE(readBegun.tryAcquire(1, 10000));
    insertCustomer(file.database(), "c2");
    // The worker is still held inside its read at this point, so an insert that waited for the
    // read to end would never have returned.
    written.release();
    const Seen seen = awaitTask(std::move(reading));

    EXPECT_EQ(seen.before, 1);
    EXPECT_EQ(seen.after, 1) << "a read keeps one snapshot of the file";
    EXPECT_NE(seen.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(resultThread, QCoreApplication::instance()->thread());
    auto countAgain = [](ReadConnection &connection) { return customersOn(connection.database()); };
    // A new read takes a new snapshot and counts both c1 and c2.
    EXPECT_EQ(awaitTask(reader.read(std::move(countAgain))), 2);
}

TEST(BackgroundReaderTest, WhatTheReadThrowsIsWhatTheAwaitThrows)
{
    struct Row
    {
        const char *name;
        std::function<int(ReadConnection &)> read;
        QString failure;
    };
    const std::vector<Row> rows = {
        {"the program's own error keeps its kind and text",
         [](ReadConnection &) -> int { throw ArgumentError(QStringLiteral("Filtro inválido")); },
         QStringLiteral("ArgumentError: Filtro inválido")},
        {"SQLite's error on SQL that does not prepare",
         [](ReadConnection &connection) {
             return connection.database().execAndGet("SELECT missing FROM nowhere").getInt();
         },
         QStringLiteral("other: no such table: nowhere")},
        {"a write on the read connection is refused",
         [](ReadConnection &connection) {
             insertCustomer(connection.database(), "c9");
             return 0;
         },
         QStringLiteral("other: attempt to write a readonly database")},
    };
    TestDatabase file;
    BackgroundReader reader(file.service());
    for (const Row &row : rows) {
        // The rows are const and the reader is given a callable to move from, so each round moves
        // a copy.
        auto read = row.read;
        EXPECT_EQ(failureOf([&] { awaitTask(reader.read(std::move(read))); }), row.failure)
            << row.name;
    }
    // Counted on the writing connection: the refused insert of c9 left no row behind.
    EXPECT_EQ(customersOn(file.database()), 0);
    auto readAfterFailures = [](ReadConnection &connection) {
        return customersOn(connection.database());
    };
    EXPECT_EQ(awaitTask(reader.read(std::move(readAfterFailures))), 0)
        << "a failed read gives its connection back in working order";
}

TEST(BackgroundReaderTest, AFileThatCannotBeOpenedFailsTheRead)
{
    QTemporaryDir folder;
    // The folder named missing is never created, so SQLite has no place to open the file. The
    // failure is expected from the awaited read, not from this constructor.
    DatabaseService service(folder.filePath(QStringLiteral("missing/pellacordadesktop.db")));
    BackgroundReader reader(service);
    auto read = [](ReadConnection &) { return 1; };
    EXPECT_TRUE(failureOf([&] {
                    awaitTask(reader.read(std::move(read)));
                }).startsWith(QStringLiteral("other: Não foi possível abrir o banco de dados")));
}

} // namespace
} // namespace pellacorda
