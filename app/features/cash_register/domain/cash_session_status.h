#pragma once

#include <QString>

namespace pellacorda {

// Stored by name: "open", "closed".
enum class CashSessionStatus { open, closed };

inline QString cashSessionStatusName(CashSessionStatus status)
{
    return status == CashSessionStatus::open ? QStringLiteral("open") : QStringLiteral("closed");
}

// "open" in any case is open; every other text (also "open " with a blank) is closed.
inline CashSessionStatus cashSessionStatusFromDbValue(const QString &text)
{
    return text.toLower() == QLatin1String("open") ? CashSessionStatus::open
                                                   : CashSessionStatus::closed;
}

} // namespace pellacorda
