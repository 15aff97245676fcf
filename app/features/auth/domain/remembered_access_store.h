#pragma once

#include "features/auth/domain/remembered_access.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// Where the remembered access of this machine's user is kept between runs.
class RememberedAccessStore
{
public:
    virtual ~RememberedAccessStore() = default;

    // None when nothing is remembered; fails when what is stored cannot be read.
    virtual QCoro::Task<std::optional<RememberedAccess>> read() = 0;
    virtual QCoro::Task<> write(RememberedAccess record) = 0;
    // Forgets the record; nothing stored is not an error.
    virtual void clear() = 0;
};

} // namespace pellacorda
