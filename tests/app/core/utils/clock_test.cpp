/*
 * Checks that instants survive the trip to ISO text and back to the microsecond, in UTC and in
 * local time. Expected instants are built by utcInstant() without going through the code under
 * test. The list parser is compared with the plain one under several time zones. The last test
 * changes the TZ variable of the whole process, so it saves the value first and restores it at the
 * end.
 */
#include "core/utils/clock.h"
#include "core/utils/iso_timestamp_parser.h"
#include "support/scoped_time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace pellacorda {
namespace {

TimePoint utcInstant(int year, int month, int day, int hour, int minute, int second, int micros)
{
    // QTime stops at milliseconds, so the date and time give whole seconds and the microseconds
    // are added separately.
    const QDateTime whole(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    return TimePoint(std::chrono::seconds(whole.toSecsSinceEpoch())) +
           std::chrono::microseconds(micros);
}

TEST(ClockTest, IsoTextKeepsMicrosecondsOnlyWhenThereAreAny)
{
    struct Row
    {
        int micros;
        const char *utcText;
    };
    // The fraction has three digits when the microseconds are whole milliseconds, as with 120000,
    // and six otherwise, as with 1.
    const Row rows[] = {
        {0, "2026-12-21T19:05:21.000Z"},
        {120000, "2026-12-21T19:05:21.120Z"},
        {123456, "2026-12-21T19:05:21.123456Z"},
        {1, "2026-12-21T19:05:21.000001Z"},
    };
    for (const Row &row : rows) {
        const TimePoint time = utcInstant(2026, 12, 21, 19, 5, 21, row.micros);
        EXPECT_EQ(utcIsoTimestamp(time), QString::fromLatin1(row.utcText));
        const QString local = localIsoTimestamp(time);
        // The first 19 characters are the date and time without the fraction. Read as local time
        // and converted to UTC, they must give the same second as the UTC text, whatever zone the
        // machine is in.
        EXPECT_EQ(
            QDateTime::fromString(local.left(19), Qt::ISODate).toUTC().toSecsSinceEpoch(),
            QDateTime::fromString(QString::fromLatin1(row.utcText).left(19) + u'Z', Qt::ISODate)
                .toSecsSinceEpoch());
        // The local text ends after the fraction, without a zone mark, so the Z is cut from the
        // expected text: ".120Z" becomes ".120".
        EXPECT_EQ(local.mid(19), QString::fromLatin1(row.utcText).mid(19).chopped(1));
    }
}

TEST(ClockTest, IsoTextReadsBackToTheMicrosecond)
{
    const TimePoint instant = utcInstant(2026, 12, 21, 19, 5, 21, 123456);
    struct Row
    {
        const char *text;
        std::optional<TimePoint> time;
    };
    // 16:05 at -03:00 is 19:05 in UTC, the same instant. A seventh fraction digit is dropped, not
    // rounded, and a date that does not exist gives no value instead of rolling into March.
    const Row rows[] = {
        {"2026-12-21T19:05:21.123456Z", instant},
        {"2026-12-21T16:05:21.123456-03:00", instant},
        {"2026-12-21T19:05:21.1234569z", instant},
        {"2026-12-21T19:05:21Z", utcInstant(2026, 12, 21, 19, 5, 21, 0)},
        {"2026-12-21 19:05Z", utcInstant(2026, 12, 21, 19, 5, 0, 0)},
        {"2026-02-30T19:05:21Z", std::nullopt},
        {"21/12/2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseIsoTimestamp(QString::fromLatin1(row.text)), row.time);
    }
    EXPECT_EQ(parseIsoTimestamp(localIsoTimestamp(instant)), instant);
}

// The parser of many stored times reads every text as the plain reading does, one parser for a
// whole list, in zones whose clocks jump by an hour at midnight, by half an hour, or never.
TEST(ClockTest, ManyTimestampsReadAsEachOnItsOwn)
{
    // The order matters because one parser reads the whole list: hours come back after others, and
    // unreadable texts stand between good ones, so anything it kept from an earlier text would
    // show as a difference.
    const char *const texts[] = {
        // Sao Paulo: 2018-11-04 00:00 jumped to 01:00, 2019-02-17 00:00 went back to 23:00.
        "2018-11-03T23:59:59.999999",
        "2018-11-04T00:00:00",
        "2018-11-04T00:30:00.5",
        "2018-11-04T01:00:00",
        "2018-11-04T01:00:01",
        "2019-02-16T22:59:59",
        "2019-02-16T23:00:00",
        "2019-02-16T23:30:00",
        "2019-02-16T23:59:59",
        "2019-02-17T00:00:00",
        // Lord Howe: 2024-10-06 02:00 jumped to 02:30, 2024-04-07 02:00 went back to 01:30.
        "2024-10-06T01:59:59",
        "2024-10-06T02:10:00",
        "2024-10-06T02:30:00",
        "2024-10-06T02:45:00",
        "2024-04-07T01:15:00",
        "2024-04-07T01:45:00",
        "2024-04-07T02:15:00",
        // The same hour again after another, fractions of every length, and other shapes.
        "2026-12-21T19:05:21.1",
        "2026-12-21T19:05:22,123",
        "2026-12-21T19:59:59.1234569",
        "2026-12-21T19:00:00.000000001",
        "2018-11-04T00:45:00",
        "2026-12-21 19:05:21",
        "2026-12-21T19:05",
        "2026-12-21T19:05:21Z",
        "2026-12-21T19:05:21.5-03:00",
        " 2026-12-21T19:05:21 ",
        "2026-12-21T19:05:21.",
        "2026-12-21T19:05:21x",
        "2026-02-30T19:05:21",
        "2026-12-21T24:00:00",
        "2026-12-21T19:05:21.12a",
        "2026-12-21T19:05:٢١",
        "",
        "2026-12-21T19:05:21.",
    };
    for (const char *zone : {"America/Sao_Paulo", "Australia/Lord_Howe", "UTC"}) {
        SCOPED_TRACE(zone);
        const fixtures::ScopedTimeZone timeZone(zone);
        // Built after the zone is set and anew for each zone, so nothing carries over from one
        // zone to the next.
        IsoTimestampParser parser;
        for (const char *text : texts) {
            SCOPED_TRACE(text);
            // One text contains digits from outside ASCII, so the list has to be read as UTF-8.
            const QString timestamp = QString::fromUtf8(text);
            // The plain parser supplies the expected value, including the empty result for
            // unreadable text, so this proves agreement and not correctness by itself.
            EXPECT_EQ(parser.parse(timestamp), parseIsoTimestamp(timestamp));
        }
    }
}

TEST(ClockTest, PinnedZoneNamesTheSystemFileOnlyWhenTzIsUnset)
{
    const QByteArray before = qgetenv("TZ");
    // qgetenv() gives an empty array both for an unset and for an empty variable, so whether it
    // was set is kept separately.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // The first instant is 15 minutes before Sao Paulo's change of 2018, which falls at 03:00 UTC;
    // the second is far from it.
    const TimePoint instants[] = {utcInstant(2018, 11, 4, 2, 45, 0, 0),
                                  utcInstant(2026, 12, 21, 19, 5, 21, 120000)};

    qunsetenv("TZ");
    // Makes the C library read TZ again after the change.
    tzset();
    QStringList unpinned;
    for (TimePoint instant : instants)
        unpinned << localIsoTimestamp(instant);
    const QByteArray systemZone = QTimeZone::systemTimeZoneId();
    pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    QStringList pinned;
    for (TimePoint instant : instants)
        pinned << localIsoTimestamp(instant);
    // Pinning may only name the zone already in use: texts and zone id must equal those taken
    // while TZ was unset.
    EXPECT_EQ(pinned, unpinned);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), systemZone);

    // A zone chosen through TZ must win over the system file, so pinning leaves it as it is.
    qputenv("TZ", "America/Sao_Paulo");
    pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("America/Sao_Paulo"));

    // An unset variable is removed again and not set to empty, which would mean something else to
    // the C library.
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace
} // namespace pellacorda
