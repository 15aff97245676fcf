#pragma once

#include "core/domain/errors.h"

namespace pellacorda {

// A sync failure whose message is an ERROR_ code ("ERROR_TIMEOUT", "ERROR_SESSION_EXPIRED", ...).
class SyncError : public GeneralError
{
public:
    using GeneralError::GeneralError;
};

// The backend answered with its own failure (5xx): whether it handled the request is unknown, and
// the run ends as it does when the network is down.
class SyncServerFailure : public SyncError
{
public:
    using SyncError::SyncError;
};

} // namespace pellacorda
