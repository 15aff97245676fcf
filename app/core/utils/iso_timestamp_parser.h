#pragma once

#include "core/utils/clock.h"

#include <QDate>
#include <QString>

#include <optional>

namespace pellacorda {

// Reads many timestamps as parseIsoTimestamp does, for one read of stored rows: the local times
// this program writes ("2026-12-21T19:05:21.120") are read digit by digit, and each local hour
// is converted to UTC once, as the local offset holds through an hour no transition crosses.
// Made anew for each read, so a change of time zone in between is seen.
class IsoTimestampParser
{
public:
    std::optional<TimePoint> parse(const QString &text);

private:
    struct LocalHour
    {
        QDate date;
        int hour = -1;
        qint64 offsetSeconds = 0; // local time less UTC
    };
    std::optional<LocalHour> m_hour;
};

} // namespace pellacorda
