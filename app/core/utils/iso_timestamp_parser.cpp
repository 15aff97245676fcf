/*
 * Reads the plain zone-less timestamp layout by hand and passes other layouts to
 * `parseIsoTimestamp`. The UTC offset of the last local hour is kept in `m_hour`, so further times
 * in that hour need arithmetic only, not a time-zone lookup. An hour whose offset changes is never
 * kept.
 */
#include "core/utils/iso_timestamp_parser.h"

#include <algorithm>
#include <iterator>

namespace pellacorda {

std::optional<TimePoint> IsoTimestampParser::parse(const QString &text)
{
    // Only "yyyy-MM-ddTHH:mm:ss" in ASCII digits, then at most a fraction, is read here; anything
    // else takes the full grammar.

    // The number the digits write, or -1 when one is not an ASCII digit; `count` at most 6.
    const auto digitsAt = [&text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t unit = text.at(i).unicode();
            if (unit < u'0' || unit > u'9')
                return -1;
            value = value * 10 + (unit - u'0');
        }
        return value;
    };
    const auto allDigits = [&text](qsizetype from) {
        return std::all_of(text.begin() + from, text.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const qsizetype size = text.size();
    // The length test comes first because `at` must stay within the text.
    if (size < 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' ||
        text.at(13) != u':' || text.at(16) != u':')
        return parseIsoTimestamp(text);
    const int fields[] = {digitsAt(0, 4),  digitsAt(5, 2),  digitsAt(8, 2),
                          digitsAt(11, 2), digitsAt(14, 2), digitsAt(17, 2)};
    qint64 micros = 0;
    if (size > 19) {
        // The separator sits at 19 and the digits start at 20; a bare "." at the end leaves no
        // digits.
        const qsizetype fraction = size - 20;
        if ((text.at(19) != u'.' && text.at(19) != u',') || fraction < 1)
            return parseIsoTimestamp(text);
        const qsizetype kept = qMin<qsizetype>(fraction, 6);
        micros = digitsAt(20, kept);
        // Digits after the sixth do not count but must still be digits; a trailing zone, as in
        // ".120Z", fails one of these tests and takes the full grammar.
        if (micros < 0 || !allDigits(20 + kept))
            return parseIsoTimestamp(text);
        // ".12" was read as 12 and needs four more factors of ten to become 120000.
        for (qsizetype i = kept; i < 6; ++i)
            micros *= 10;
    }
    if (std::any_of(std::begin(fields), std::end(fields), [](int field) { return field < 0; }))
        return parseIsoTimestamp(text);
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    // The layout already fits the full grammar, which would refuse an impossible date such as
    // February 30 as well.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The wall-clock time read as UTC.
    const auto asIfUtc = [&date](QTime at) {
        // Whole days times 86400 plus the seconds of the day: 1970-01-02 01:00 gives 86400 + 3600
        // = 90000.
        constexpr qint64 unixEpochJulianDay = 2440588;
        return (date.toJulianDay() - unixEpochJulianDay) * 86400 + at.msecsSinceStartOfDay() / 1000;
    };
    if (!m_hour || m_hour->date != date || m_hour->hour != time.hour()) {
        // Emptied first, so an hour that fails the test below leaves nothing behind and takes the
        // single lookup.
        m_hour.reset();
        const QTime first(time.hour(), 0);
        const QTime last(time.hour(), 59, 59);
        const QDateTime start(date, first, Qt::LocalTime);
        const QDateTime end(date, last, Qt::LocalTime);
        // Local time minus UTC: where 19:00 local is 17:00 UTC, this is 7200.
        const qint64 offset = asIfUtc(first) - start.toSecsSinceEpoch();
        // Equal offsets at the first and last second let one offset stand for the whole hour.
        if (start.isValid() && end.isValid() && asIfUtc(last) - end.toSecsSinceEpoch() == offset)
            m_hour = LocalHour{date, time.hour(), offset};
    }
    if (!m_hour) {
        // A transition within the hour: this time on its own.
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return TimePoint(std::chrono::seconds(local.toSecsSinceEpoch())) +
               std::chrono::microseconds(micros);
    }
    // Taking off the offset gives UTC: with 7200, 19:05:21 becomes 17:05:21.
    return TimePoint(std::chrono::seconds(asIfUtc(time) - m_hour->offsetSeconds)) +
           std::chrono::microseconds(micros);
}

} // namespace pellacorda
