#include "core/utils/clock.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TimePoint utcInstant(int year, int month, int day, int hour, int minute, int second, int micros)
{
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
        EXPECT_EQ(
            QDateTime::fromString(local.left(19), Qt::ISODate).toUTC().toSecsSinceEpoch(),
            QDateTime::fromString(QString::fromLatin1(row.utcText).left(19) + u'Z', Qt::ISODate)
                .toSecsSinceEpoch());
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

} // namespace
} // namespace pellacorda
