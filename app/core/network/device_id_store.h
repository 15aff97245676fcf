#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class PreferencesStore;

// The installation's stable identifier and the computer's name, sent with every backend request.
class DeviceIdStore
{
public:
    static constexpr const char *preferenceKey = "pellacorda_desktop_device_id_v1";
    static constexpr int maxDeviceNameLength = 120;

    using HostNameSource = std::function<QString()>;

    // `hostName` defaults to the computer's host name.
    explicit DeviceIdStore(PreferencesStore &preferences, HostNameSource hostName = {});

    // The stored identifier, else a new version-4 UUID that is stored. When the preferences cannot
    // be written the new identifier still holds for this run.
    QString loadOrCreate();
    // The cached identifier, or none before `loadOrCreate`.
    std::optional<QString> deviceId() const { return m_deviceId; }
    // The host name, trimmed, at most 120 characters; "Pellacorda Desktop (windows)" without one.
    QString deviceName();

private:
    PreferencesStore &m_preferences;
    HostNameSource m_hostName;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_deviceName;
};

} // namespace pellacorda
