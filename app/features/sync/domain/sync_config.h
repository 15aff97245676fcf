#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace pellacorda {

// What `SyncConfig::copyWith` replaces; a field left empty keeps its value.
struct SyncConfigChanges
{
    std::optional<QString> baseUrl{};
    std::optional<QString> authToken{};
    std::optional<QString> refreshToken{};
    std::optional<QString> branchOwnerId{};
    std::optional<TimePoint> lastSyncAt{};
};

// The terminal's connection to the backend: an immutable value, replaced whole on every change.
// Forgetting a session means going back to a default instance; no field is ever cleared by a copy.
class SyncConfig
{
public:
    // The default instance for a base URL: no session, never synced.
    explicit SyncConfig(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

    SyncConfig copyWith(const SyncConfigChanges &changes) const;

    const QString &baseUrl() const { return m_baseUrl; }
    const std::optional<QString> &authToken() const { return m_authToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QString> &branchOwnerId() const { return m_branchOwnerId; }
    const std::optional<TimePoint> &lastSyncAt() const { return m_lastSyncAt; }

    bool isConfigured() const { return hasAccessToken(); }
    // The gate of every automatic cloud action.
    bool canSyncWithCloud() const { return hasAccessToken(); }

    friend bool operator==(const SyncConfig &, const SyncConfig &) = default;

private:
    bool hasAccessToken() const { return m_authToken && !m_authToken->isEmpty(); }

    QString m_baseUrl;
    std::optional<QString> m_authToken;
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_branchOwnerId;
    std::optional<TimePoint> m_lastSyncAt;
};

} // namespace pellacorda
