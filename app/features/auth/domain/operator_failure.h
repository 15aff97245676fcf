#pragma once

#include "core/domain/errors.h"

namespace pellacorda {

// A refusal of the operator session; its message is what the screen shows.
class OperatorFailure : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

} // namespace pellacorda
