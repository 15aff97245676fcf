/*
 * Words the time since the last run by trying the cases in order: no run, under a minute, under an
 * hour, then the calendar date.
 */
#include "features/sync/domain/last_sync_text.h"

namespace pellacorda {

QString formatLastSync(const std::optional<TimePoint> &time, TimePoint now)
{
    if (!time)
        return QStringLiteral("Ainda não sincronizado nesta sessão");
    const auto elapsed = now - *time;
    // A time later than now gives a negative span and also lands here.
    if (elapsed < std::chrono::seconds(60))
        return QStringLiteral("Última sincronização: agora há pouco");
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    // Elapsed time is tested before the date: a run at 23:50 seen at 00:10 reads "há 20 min".
    if (minutes < 60)
        return QStringLiteral("Última sincronização: há %1 min").arg(minutes);
    const QDateTime local = toLocalDateTime(*time);
    // "hoje" only for the same local date: a run of yesterday evening is not "today".
    if (local.date() == toLocalDateTime(now).date())
        return QStringLiteral("Última sincronização: hoje às ") + local.toString("HH:mm");
    return QStringLiteral("Última sincronização: ") + local.toString("dd/MM/yyyy") +
           QStringLiteral(" às ") + local.toString("HH:mm");
}

} // namespace pellacorda
