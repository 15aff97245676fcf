#pragma once

#include "features/sync/domain/sync_session_snapshot.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// Keeps one remembered cloud session. Never fails: an unreadable record reads as none, and a write
// or removal that fails leaves the session unremembered.
class SyncSessionStore
{
public:
    virtual ~SyncSessionStore() = default;

    virtual QCoro::Task<std::optional<SyncSessionSnapshot>> read() = 0;
    // Callers write only snapshots with a refresh token.
    virtual QCoro::Task<> write(SyncSessionSnapshot snapshot) = 0;
    virtual QCoro::Task<> clear() = 0;
};

} // namespace pellacorda
