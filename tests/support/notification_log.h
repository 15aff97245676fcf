#pragma once

#include "core/utils/change_notifier.h"

#include <QStringList>

#include <functional>

namespace pellacorda::fixtures {

// What a screen would see at each notification of a state holder, one described line per change.
class NotificationLog
{
public:
    NotificationLog(ChangeNotifier &notifier, std::function<QString()> describe)
    {
        m_connection = QObject::connect(&notifier, &ChangeNotifier::changed,
                                        [this, describe] { m_lines.append(describe()); });
    }
    ~NotificationLog() { QObject::disconnect(m_connection); }
    NotificationLog(const NotificationLog &) = delete;
    NotificationLog &operator=(const NotificationLog &) = delete;

    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    QMetaObject::Connection m_connection;
};

} // namespace pellacorda::fixtures
