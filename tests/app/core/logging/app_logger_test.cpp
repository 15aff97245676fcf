/*
 * Drives the process-wide logger through its public calls and checks where an entry turns up: the
 * list in memory, the log file and the changed signal. The logger is a singleton, so the fixture
 * resets its entries, its two files and its clock before each test that uses it. The tests go from
 * line format and the entry limit to HTTP lines, file rotation and a blocked folder, and end with
 * the global handlers that turn debug output, UI errors and failed detached tasks into entries.
 */
#include "core/logging/app_logger.h"

#include "core/utils/detached_task.h"
#include "engine/unhandled_errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

class AppLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance outlives each test. Without this reset the counts and the one-line file
        // comparisons below would depend on the order in which the tests run.
        logger().clearEntries();
        QFile::remove(AppLogger::logFile());
        QFile::remove(previousLogFile());
        // Built from local time because the log line prints local time; the expected
        // "05:06:07.089" then holds in whatever time zone the test runs.
        const QDateTime fixed(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
        logger().setClock(
            [fixed] { return TimePoint(std::chrono::milliseconds(fixed.toMSecsSinceEpoch())); });
    }

    static AppLogger &logger() { return AppLogger::instance(); }
    static QString previousLogFile()
    {
        return QDir(AppLogger::logDirectory()).filePath(QStringLiteral("app.1.log"));
    }
    // A file that cannot be opened reads as no lines. Skipping empty parts drops the piece after
    // the final line break, so a file with one entry equals a list of one.
    static QStringList fileLines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(AppLoggerTest, LineFormatJoinsLinesAndLandsInTheFile)
{
    // The outer spaces go, the CR LF pair turns into one space and the lone line feed into " | ".
    logger().info(QStringLiteral("APP"), QStringLiteral("  um\r\ndois\ntrês  "));
    const QString expected =
        QStringLiteral("[2026-03-04 05:06:07.089] [INFO] [APP] um dois | três");
    EXPECT_EQ(logger().lastLineText(), expected);
    EXPECT_EQ(fileLines(AppLogger::logFile()), QStringList{expected});
    EXPECT_TRUE(AppLogger::logFile().endsWith(QStringLiteral("Pellacorda/logs/app.log")));
}

TEST_F(AppLoggerTest, ErrorFoldsTheErrorAndThreeStackFrames)
{
    // The blank stack line is skipped and the rest are trimmed before counting, so the three
    // frames kept are a, b and c, and "#3 d" is dropped.
    logger().error(QStringLiteral("SYNC"), QStringLiteral("Falhou"), QStringLiteral("timeout"),
                   QStringLiteral("#0 a\n\n  #1 b  \n#2 c\n#3 d"));
    EXPECT_EQ(logger().lastEntry()->message,
              QStringLiteral("Falhou | Erro: timeout | Stack: #0 a -> #1 b -> #2 c"));
    EXPECT_EQ(logger().lastEntry()->level, AppLogLevel::error);
}

TEST_F(AppLoggerTest, KeepsTheNewest300AndFindsTheLastProblem)
{
    // With no entries the last line is a placeholder sentence rather than empty text.
    EXPECT_EQ(logger().lastLineText(), QStringLiteral("Nenhum registro até o momento."));
    EXPECT_FALSE(logger().lastErrorEntry());

    logger().error(QStringLiteral("X"), QStringLiteral("old error"));
    logger().warning(QStringLiteral("X"), QStringLiteral("newer warning"));
    // Two entries plus 298 make exactly 300, the limit, so nothing has been dropped yet. The next
    // entry pushes out the oldest one.
    for (int i = 0; i < 298; ++i)
        logger().info(QStringLiteral("X"), QString::number(i));
    ASSERT_EQ(logger().entries().size(), 300u);
    EXPECT_EQ(logger().entries().front().message, QStringLiteral("old error"));
    // A warning counts as a problem too, so the newer warning is found before the older error.
    EXPECT_EQ(logger().lastErrorEntry()->message, QStringLiteral("newer warning"));

    logger().info(QStringLiteral("X"), QStringLiteral("301st"));
    EXPECT_EQ(logger().entries().size(), 300u);
    EXPECT_EQ(logger().entries().front().message, QStringLiteral("newer warning"));
    EXPECT_EQ(logger().lastEntry()->message, QStringLiteral("301st"));
}

TEST_F(AppLoggerTest, OnlyInfoAndHttpEntriesHaveNoLastProblem)
{
    logger().info(QStringLiteral("X"), QStringLiteral("a"));
    // A 200 answer is stored at network level, which the search for the last problem passes over.
    logger().logHttp(
        {10, QStringLiteral("GET"), QUrl(QStringLiteral("https://h.com/a")), 200, {}, {}});
    EXPECT_FALSE(logger().lastErrorEntry());
}

TEST_F(AppLoggerTest, HttpLines)
{
    const QUrl uri(QStringLiteral("https://api.h.com/v1/sync?page=1"));
    struct Row
    {
        const char *name;
        // Filled in order: duration in milliseconds, method, address, status if there was an
        // answer, body preview, error text.
        HttpExchangeLog exchange;
        AppLogLevel level;
        const char *message;
    };
    // The host stays out of the lines: the address shrinks to path and query, and a host inside
    // the failure text becomes "***". A preview is added just for the failed status, and then only
    // if it is not blank; its line break turns into a space and its token is masked.
    const Row rows[] = {
        {"success hides the preview",
         {12, "GET", uri, 200, "body", {}},
         AppLogLevel::network,
         "GET /v1/sync?page=1 -> HTTP 200 (12ms)"},
        {"error with a blank preview",
         {5, "POST", uri, 401, "   ", {}},
         AppLogLevel::error,
         "POST /v1/sync?page=1 -> HTTP 401 (5ms)"},
        {"error shows the masked preview",
         {5,
          "POST",
          uri,
          500,
          R"({"token":"abc"}
oops)",
          {}},
         AppLogLevel::error,
         R"(POST /v1/sync?page=1 -> HTTP 500 (5ms) | Resp: {"token":"***"} oops)"},
        {"failure before an answer",
         {30000, "GET", uri, std::nullopt, {}, QStringLiteral("Timeout em api.h.com")},
         AppLogLevel::error,
         "GET /v1/sync?page=1 -> FALHA (30000ms): Timeout em ***"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        logger().logHttp(row.exchange);
        EXPECT_EQ(logger().lastEntry()->source, QStringLiteral("API"));
        EXPECT_EQ(logger().lastEntry()->level, row.level);
        EXPECT_EQ(logger().lastEntry()->message, QString::fromUtf8(row.message));
    }
}

TEST_F(AppLoggerTest, RotatesAtTwoMebibytes)
{
    struct Row
    {
        const char *name;
        qint64 size;
        bool rotated;
    };
    // The limit is inclusive, and the size is tested before the new line is written: a file of
    // exactly that size moves aside whole, and the new line starts a fresh file.
    const Row rows[] = {{"one byte short stays", AppLogger::rotationSize - 1, false},
                        {"exactly 2 MiB rolls over", AppLogger::rotationSize, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(previousLogFile());
        {
            // An older rolled file is planted so that both outcomes show: rotation replaces it,
            // and no rotation leaves it untouched.
            QFile old(previousLogFile());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("generation before\n");
        }
        {
            // The inner scope closes the file before the logger runs, so its bytes are on disk and
            // the logger meets exactly the row's size.
            QFile current(AppLogger::logFile());
            ASSERT_TRUE(current.open(QIODevice::WriteOnly | QIODevice::Truncate));
            current.write(QByteArray(row.size, 'x'));
        }
        logger().info(QStringLiteral("APP"), QStringLiteral("next"));
        const QStringList lines = fileLines(AppLogger::logFile());
        if (row.rotated) {
            EXPECT_EQ(lines.size(), 1);
            EXPECT_EQ(QFileInfo(previousLogFile()).size(), row.size);
        } else {
            // The filler has no line break, so the new entry lands on the same line and sizes are
            // compared instead of lines. The size counts UTF-8 bytes, plus one for the line break
            // that ends the entry.
            EXPECT_EQ(QFileInfo(AppLogger::logFile()).size(),
                      row.size + logger().lastLineText().toUtf8().size() + 1);
            EXPECT_EQ(fileLines(previousLogFile()),
                      QStringList{QStringLiteral("generation before")});
        }
    }
}

TEST_F(AppLoggerTest, AnUnwritableFolderLeavesTheLoggerWorkingInMemory)
{
    const QString folder = AppLogger::logDirectory();
    // The folder has to go first, as a file cannot be created where a directory of that name
    // stands.
    QDir(folder).removeRecursively();
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QSignalSpy notified(&logger(), &AppLogger::changed);
    logger().warning(QStringLiteral("APP"), QStringLiteral("still here"));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(logger().lastEntry()->message, QStringLiteral("still here"));
    // Left in place, this file would keep later tests from having a log folder.
    QFile::remove(folder);
}

TEST(AppLoggerLevelTest, InfersTheLevelOfDebugOutput)
{
    struct Row
    {
        const char *text;
        AppLogLevel level;
    };
    // The level comes from words in the text alone. When both kinds occur, as in "Falha ao salvar,
    // aviso", error wins over warning.
    const Row rows[] = {{"aviso: estoque baixo", AppLogLevel::warning},
                        {"Falha ao salvar, aviso", AppLogLevel::error},
                        {"QSql Error", AppLogLevel::error},
                        {"Uncaught exception", AppLogLevel::error},
                        {"warning: font", AppLogLevel::warning},
                        {"tudo certo", AppLogLevel::info}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(inferLevelFromMessage(QString::fromUtf8(row.text)), row.level);
    }
}

TEST_F(AppLoggerTest, GlobalHandlersRecordDebugOutputUiAndAsyncFailuresOnce)
{
    logger().initializeGlobalHandlers();
    // A second call must add nothing: the start entry is counted once below.
    logger().initializeGlobalHandlers();
    const auto countStarts = [] {
        int starts = 0;
        for (const AppLogEntry &entry : logger().entries())
            starts += entry.message.startsWith(QStringLiteral("Sistema iniciado (")) ? 1 : 0;
        return starts;
    };
    EXPECT_EQ(countStarts(), 1);

    // Sent as info but stored as a warning, because the level is inferred from the word "aviso" in
    // the text.
    qInfo("aviso de teste");
    EXPECT_EQ(logger().lastEntry()->source, QStringLiteral("APP"));
    EXPECT_EQ(logger().lastEntry()->level, AppLogLevel::warning);
    const size_t before = logger().entries().size();
    // Blank output is dropped before it becomes an entry.
    qInfo("   ");
    EXPECT_EQ(logger().entries().size(), before);

    // The second field goes into parentheses after the message; the empty third one adds nothing.
    engine::reportUiError({"quebrou", "evento Paint", ""});
    EXPECT_EQ(logger().lastEntry()->source, QStringLiteral("UI"));
    EXPECT_EQ(logger().lastEntry()->message, QStringLiteral("quebrou (evento Paint)"));

    runDetached([]() -> QCoro::Task<> {
        throw std::runtime_error("sem rede");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself before runDetached received a task.
        co_return;
    }());
    // No event loop runs in between: the task throws before its first suspension, so the entry
    // must be there as soon as runDetached returns.
    EXPECT_EQ(logger().lastEntry()->source, QStringLiteral("RUNTIME"));
    EXPECT_EQ(logger().lastEntry()->message, QStringLiteral("sem rede"));
}

} // namespace
} // namespace pellacorda
