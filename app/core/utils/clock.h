#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace pellacorda {

using TimePoint = std::chrono::system_clock::time_point;

// Every component that reads the time takes a clock, so tests can set it.
using Clock = std::function<TimePoint()>;
Clock systemClock();

// Local wall-clock time as ISO-8601 without a zone: milliseconds always, three more digits only
// when the microseconds are not zero ("2026-12-21T19:05:21.120", "2026-12-21T19:05:21.123456").
QString localIsoTimestamp(TimePoint time);
// The same instant in UTC, ending in "Z".
QString utcIsoTimestamp(TimePoint time);
// Reads ISO-8601 date and time to the microsecond: "Z" or an offset gives that zone, no zone is
// local time. Finer digits are dropped. None when the text is not such a time.
std::optional<TimePoint> parseIsoTimestamp(const QString &text);
// Local date and time to the millisecond (QDateTime keeps no finer unit).
QDateTime toLocalDateTime(TimePoint time);

// With TZ unset, glibc looks the system zone's file up again at every local-time conversion;
// naming that file in TZ once, at start, lets it keep the zone it read. A TZ already set is
// left alone, as is a system without the file.
void pinLocalTimeZone();

} // namespace pellacorda
