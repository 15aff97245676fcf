/*
 * Converts time points to and from ISO-8601 text. Writing splits a microsecond count into whole
 * seconds, which Qt formats in the wanted zone, and a fraction added by hand, as QDateTime stops
 * at milliseconds. Reading goes the other way: a pattern splits the text, Qt resolves the whole
 * seconds, and the microseconds are added last.
 */
#include "core/utils/clock.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <ctime>

namespace pellacorda {
namespace {

qint64 microsecondsSinceEpoch(TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

QString withMicroseconds(const QDateTime &wholeSeconds, qint64 micros, const QString &suffix)
{
    // A C++ remainder takes the sign of the dividend; adding a million brings it into 0 to 999999,
    // so -1 gives 999999.
    const qint64 fraction = ((micros % 1000000) + 1000000) % 1000000;
    QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    if (fraction % 1000 == 0)
        digits.truncate(3);
    return wholeSeconds.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           digits + suffix;
}

QDateTime wholeSecondsOf(qint64 micros, Qt::TimeSpec spec)
{
    // Rounds down, because the fraction counts upwards from the second: -1 microsecond is second
    // -1 plus 999999, where plain division would give second 0.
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

std::optional<TimePoint> parseIsoTimestamp(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
                       R"((Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // Seconds left out are captured as empty text, which `toInt` reads as 0.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    QDateTime wholeSeconds;
    if (zone.isEmpty()) {
        wholeSeconds = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) {
        wholeSeconds = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        // "-03:30" and "-0330" both leave "0330", hence 3 * 3600 + 30 * 60 = 12600 seconds, then
        // negated. "+02" has no minute digits, which count as 0.
        const QString digits = zone.mid(1).remove(u':');
        const int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        wholeSeconds = QDateTime(date, time, QTimeZone(sign * offset));
    }
    // An offset beyond the range of QTimeZone, such as "+99", ends here.
    if (!wholeSeconds.isValid())
        return std::nullopt;
    // Fraction digits count from the left, so "5" is padded to "500000"; a missing fraction
    // becomes "000000".
    const qint64 micros = match.captured(7).left(6).leftJustified(6, u'0').toLongLong();
    return TimePoint(std::chrono::seconds(wholeSeconds.toSecsSinceEpoch())) +
           std::chrono::microseconds(micros);
}

QDateTime toLocalDateTime(TimePoint time)
{
    const qint64 millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

void pinLocalTimeZone()
{
#ifdef __GLIBC__
    static constexpr char zoneFile[] = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QLatin1String(zoneFile)))
        return;
    // The leading colon names a file; Qt reads this value as the system zone too.
    qputenv("TZ", QByteArray(":") + zoneFile);
    // Has the C library take up the TZ value just set.
    tzset();
#endif
}

} // namespace pellacorda
