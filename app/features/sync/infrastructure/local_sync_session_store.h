#pragma once

#include "features/sync/domain/sync_session_store.h"

#include <QString>

namespace pellacorda {

class PreferencesStore;
class SessionProtector;

// The remembered cloud session as one JSON object in the preferences, its refresh token protected
// by the operating system for this user. Records of earlier versions held the token in clear;
// they are still read and rewritten protected at once.
class LocalSyncSessionStore : public SyncSessionStore
{
public:
    inline static const QString key = QStringLiteral("pellacorda_sync_session_v1");

    // Both are borrowed and must outlive the store.
    LocalSyncSessionStore(PreferencesStore &preferences, SessionProtector &protector);

    QCoro::Task<std::optional<SyncSessionSnapshot>> read() override;
    // Writes `email`, `protectedRefreshToken`, `branchOwnerId`, `baseUrl` in this order; when the
    // protection fails, removes the record so that neither an old session nor a clear token stays.
    QCoro::Task<> write(SyncSessionSnapshot snapshot) override;
    QCoro::Task<> clear() override;

private:
    QCoro::Task<std::optional<SyncSessionSnapshot>> readStored();
    void removeRecord();

    PreferencesStore &m_preferences;
    SessionProtector &m_protector;
};

} // namespace pellacorda
