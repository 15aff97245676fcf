#pragma once

#include "core/domain/errors.h"

namespace pellacorda {

// A sync failure whose message is an ERROR_ code ("ERROR_TIMEOUT", "ERROR_SESSION_EXPIRED", ...).
class SyncError : public GeneralError
{
public:
    using GeneralError::GeneralError;
};

// The backend answered with a failure of its own (5xx): like a lost connection, nothing further
// is worth asking it now.
class BackendUnavailableError : public SyncError
{
public:
    using SyncError::SyncError;
};

} // namespace pellacorda
