#pragma once

#include "core/domain/errors.h"

namespace pellacorda {

// A sync failure whose message is an ERROR_ code ("ERROR_TIMEOUT", "ERROR_SESSION_EXPIRED", ...).
class SyncError : public GeneralError
{
public:
    using GeneralError::GeneralError;
};

} // namespace pellacorda
