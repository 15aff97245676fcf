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

} // namespace
} // namespace pellacorda
