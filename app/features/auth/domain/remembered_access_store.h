#pragma once

#include "features/auth/domain/local_account.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Keeps what lets the next start offer to continue as an account without its password. It never
// holds the password.
class RememberedAccessStore
{
public:
    virtual ~RememberedAccessStore() = default;

    // Remembers the access of this stored account, replacing any earlier one.
    virtual QCoro::Task<> remember(LocalAccount account) = 0;
    // Forgets any remembered access; nothing remembered is not an error.
    virtual QCoro::Task<> forget() = 0;
};

} // namespace pellacorda
