// The support code and the export file the diagnostics dialog hands to support.
#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "support/diagnostic_payload_reader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The full id goes into the contexts below, while the expected texts hold just its shortened form,
// 550e...0000.
const QString uuid = QStringLiteral("550e8400-e29b-41d4-a716-446655440000");

// Compares whole summaries with text rebuilt by the helpers. That works because the clock stands
// still: entries, headers and the file name all carry the same moment.
class SupportSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger is shared by the whole process, so entries and file lines from earlier tests
        // would otherwise show up in the exports compared here.
        logger().clearEntries();
        QFile::remove(AppLogger::logFile());
        const QDateTime fixed(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
        logger().setClock(
            [fixed] { return TimePoint(std::chrono::milliseconds(fixed.toMSecsSinceEpoch())); });
    }

    static AppLogger &logger() { return AppLogger::instance(); }
    // A payload that cannot be read turns into a marker text, so the comparison fails with a
    // readable message instead of on an empty optional.
    static QString decoded(const QString &payload)
    {
        return fixtures::readDiagnosticPayload(payload, AppConfig::diagnosticScramblingKey())
            .value_or(QStringLiteral("<not a payload>"));
    }
    // Must stay in step with logForty and the fixed clock: it rebuilds the exact line the logger
    // writes for entry i.
    static QString line(int i)
    {
        return QStringLiteral("[2026-03-04 05:06:07.089] [INFO] [APP] entrada %1").arg(i);
    }
    static void logForty()
    {
        for (int i = 0; i < 40; ++i)
            logger().info(QStringLiteral("APP"), QStringLiteral("entrada %1").arg(i));
    }
    // The upper bound is left out: lines(15, 40) gives entries 15 to 39.
    static QStringList lines(int from, int to)
    {
        QStringList result;
        for (int i = from; i < to; ++i)
            result.append(line(i));
        return result;
    }
};

TEST_F(SupportSummaryTest, TheCodeCoversTheNewest25AndTheExportTheWholeFile)
{
    logForty();
    const SupportContext context{uuid, QStringLiteral("Loja Centro"),
                                 QStringLiteral("maria@loja.com.br")};

    // Of 40 entries the newest 25 are taken, so the first one shown is number 15. The branch id
    // and the e-mail are shortened before they enter the text.
    const QString summary = logger().buildRawSupportSummary(context);
    EXPECT_EQ(summary, (QStringList{QStringLiteral("v=1.0.0|os=linux"),
                                    QStringLiteral("branch=Loja Centro(550e...0000)"),
                                    QStringLiteral("user=ma***@loja.com.br")} +
                        lines(15, 40))
                           .join(u'\n'));

    const QStringList code = logger().buildSupportClipboardSummary(context).split(u'\n');
    ASSERT_EQ(code.size(), 2);
    EXPECT_EQ(code[0], QStringLiteral("[Pellacorda Suporte v1.0.0]"));
    ASSERT_TRUE(code[1].startsWith(QStringLiteral("Código: KW1.")));
    // Eight characters make up "Código: " with its space, so the rest starts at the payload's own
    // prefix.
    EXPECT_EQ(decoded(code[1].mid(8)), summary);

    logger().clearEntries(); // the export reads the file, not the memory
    logger().info(QStringLiteral("APP"), QStringLiteral("entrada 40"));
    // Memory now holds entry 40 alone, while the file holds 0 to 40. Finding all 41 lines shows
    // where they were read.
    EXPECT_EQ(logger().buildFullLogContent(context),
              (QStringList{QStringLiteral("ts=2026-03-04 05:06:07.089"),
                           QStringLiteral("v=1.0.0|os=linux"),
                           QStringLiteral("branch=Loja Centro(550e...0000)"),
                           QStringLiteral("user=ma***@loja.com.br")} +
               lines(0, 41))
                  .join(u'\n'));
}

TEST_F(SupportSummaryTest, ContextLinesFollowWhatIsKnown)
{
    logger().info(QStringLiteral("APP"), QStringLiteral("entrada 0"));
    struct Row
    {
        const char *name;
        SupportContext context;
        QStringList codeLines;   // between the version line and the entries
        QStringList exportLines; // likewise
    };
    // The two outputs treat empty values differently. The code leaves out an empty name or e-mail,
    // while the export still writes a line for it, with the id "abc" hidden because it is too
    // short to shorten. An id without a name yields no branch line in either.
    const Row rows[] = {
        {"nothing known", {}, {}, {}},
        {"an issuer with an empty name and an empty e-mail",
         {QStringLiteral("abc"), QString(), QString()},
         {},
         {QStringLiteral("branch=(***)"), QStringLiteral("user=***")}},
        {"a branch owner from the cloud session and no issuer name",
         {uuid, std::nullopt, std::nullopt},
         {},
         {}},
        {"a named branch without an id, a short e-mail",
         {std::nullopt, QStringLiteral("Loja"), QStringLiteral("ab@x.com")},
         {QStringLiteral("branch=Loja(***)"), QStringLiteral("user=***@x.com")},
         {QStringLiteral("branch=Loja(***)"), QStringLiteral("user=***@x.com")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(logger().buildRawSupportSummary(row.context),
                  (QStringList{QStringLiteral("v=1.0.0|os=linux")} + row.codeLines + lines(0, 1))
                      .join(u'\n'));
        EXPECT_EQ(logger().buildFullLogContent(row.context),
                  (QStringList{QStringLiteral("ts=2026-03-04 05:06:07.089"),
                               QStringLiteral("v=1.0.0|os=linux")} +
                   row.exportLines + lines(0, 1))
                      .join(u'\n'));
    }
}

TEST_F(SupportSummaryTest, WithoutALogFileTheExportHoldsTheEntriesInMemory)
{
    logForty();
    // Removed after logging, so the entries are left in memory alone and the export has to fall
    // back to them.
    QFile::remove(AppLogger::logFile());
    EXPECT_EQ(logger().buildFullLogContent({}),
              (QStringList{QStringLiteral("ts=2026-03-04 05:06:07.089"),
                           QStringLiteral("v=1.0.0|os=linux")} +
               lines(0, 40))
                  .join(u'\n'));
}

TEST_F(SupportSummaryTest, TheExportFileCarriesTheFullContentAsPayload)
{
    logForty();
    const SupportContext context{uuid, QStringLiteral("Loja"), std::nullopt};
    const QStringList file = logger().buildDiagnosticExportFile(context).split(u'\n');
    ASSERT_EQ(file.size(), 5); // four lines, each ended by a line break
    EXPECT_EQ(file[0], QStringLiteral("PELLACORDA-LOG-FILE-V1"));
    EXPECT_EQ(file[1], QStringLiteral("Data: 2026-03-04 05:06:07.089"));
    EXPECT_EQ(file[2], QStringLiteral("Payload:"));
    // The content is built a second time for this comparison. It matches because the clock is
    // fixed and making the export adds no entry of its own.
    EXPECT_EQ(decoded(file[3]), logger().buildFullLogContent(context));
    EXPECT_EQ(file[4], QString());
    // The name carries the clock's date, hour and minute; the seconds are left out.
    EXPECT_EQ(logger().diagnosticExportFileName(),
              QStringLiteral("pellacorda_logs_20260304_0506.log"));
}

} // namespace
} // namespace pellacorda
