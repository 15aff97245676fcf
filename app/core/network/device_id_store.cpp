/*
 * Supplies the device identifier and computer name, each worked out once and then answered from
 * memory. The identifier comes from the preferences or is created and written there, and a failing
 * store does not stop the caller from getting one.
 */
#include "core/network/device_id_store.h"

#include "core/config/preferences_store.h"

#include <QSysInfo>
#include <QUuid>

namespace pellacorda {

DeviceIdStore::DeviceIdStore(PreferencesStore &preferences, HostNameSource hostName)
    : m_preferences(preferences)
    , m_hostName(hostName ? std::move(hostName) : [] { return QSysInfo::machineHostName(); })
{
}

QString DeviceIdStore::loadOrCreate()
{
    if (m_deviceId && !m_deviceId->isEmpty())
        return *m_deviceId;
    try {
        const QString stored = m_preferences.getString(QString::fromLatin1(preferenceKey))
                                   .value_or(QString())
                                   .trimmed();
        if (!stored.isEmpty()) {
            m_deviceId = stored;
            return stored;
        }
        const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Cached first: a store that cannot write still gives this run one identifier.
        m_deviceId = created;
        m_preferences.setString(QString::fromLatin1(preferenceKey), created);
        return created;
    } catch (const std::exception &) {
        // A failed write arrives here with the new identifier already cached, and it is kept; only
        // a failed read leaves nothing, so one is made for this run without being stored.
        if (!m_deviceId)
            m_deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return *m_deviceId;
    }
}

QString DeviceIdStore::deviceName()
{
    if (m_deviceName && !m_deviceName->isEmpty())
        return *m_deviceName;
    // A name of spaces alone counts as none and gets the fixed text.
    const QString host = m_hostName().trimmed();
    m_deviceName = host.isEmpty() ? QStringLiteral("Pellacorda Desktop (windows)")
                                  : host.left(maxDeviceNameLength);
    return *m_deviceName;
}

} // namespace pellacorda
