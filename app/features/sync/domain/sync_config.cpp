/*
 * Builds the changed configuration from a copy, leaving the original untouched.
 */
#include "features/sync/domain/sync_config.h"

namespace pellacorda {

SyncConfig SyncConfig::copyWith(const SyncConfigChanges &changes) const
{
    SyncConfig copy = *this;
    copy.m_baseUrl = changes.baseUrl.value_or(m_baseUrl);
    // Assigning without this test would wipe the token whenever a change leaves it out; an empty
    // string still replaces it.
    if (changes.authToken)
        copy.m_authToken = changes.authToken;
    if (changes.refreshToken)
        copy.m_refreshToken = changes.refreshToken;
    if (changes.branchOwnerId)
        copy.m_branchOwnerId = changes.branchOwnerId;
    if (changes.lastSyncAt)
        copy.m_lastSyncAt = changes.lastSyncAt;
    return copy;
}

} // namespace pellacorda
