#pragma once

#include "core/domain/errors.h"

namespace pellacorda {

// The installer's signature is missing, invalid or not that of a known signer.
class InstallerRefused : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

// The system could not start an installer that passed the checks.
class InstallerStartFailed : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

} // namespace pellacorda
