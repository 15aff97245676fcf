#include "core/utils/clock.h"

namespace pellacorda {
namespace {

qint64 microsecondsSinceEpoch(TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

QString withMicroseconds(const QDateTime &wholeSeconds, qint64 micros, const QString &suffix)
{
    const qint64 fraction = ((micros % 1000000) + 1000000) % 1000000;
    QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    if (fraction % 1000 == 0)
        digits.truncate(3);
    return wholeSeconds.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           digits + suffix;
}

QDateTime wholeSecondsOf(qint64 micros, Qt::TimeSpec spec)
{
    const qint64 seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    return QDateTime::fromSecsSinceEpoch(seconds, spec);
}

} // namespace

Clock systemClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

QString localIsoTimestamp(TimePoint time)
{
    const qint64 micros = microsecondsSinceEpoch(time);
    return withMicroseconds(wholeSecondsOf(micros, Qt::LocalTime), micros, QString());
}

QString utcIsoTimestamp(TimePoint time)
{
    const qint64 micros = microsecondsSinceEpoch(time);
    return withMicroseconds(wholeSecondsOf(micros, Qt::UTC), micros, QStringLiteral("Z"));
}

QDateTime toLocalDateTime(TimePoint time)
{
    const qint64 millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

} // namespace pellacorda
