#pragma once

#include "core/domain/errors.h"
#include "features/auth/domain/remembered_access_store.h"

namespace pellacorda {

// Stands for the remembered-access file until this program keeps one: nothing is remembered, so
// there is nothing to forget, and a sign-in that asks to be remembered gets the notice that it
// could not be.
class RememberedAccessUnavailable : public RememberedAccessStore
{
public:
    QCoro::Task<> remember(LocalAccount) override
    {
        throw StateError(QStringLiteral("Acesso lembrado indisponível."));
        co_return;
    }
    QCoro::Task<> forget() override { co_return; }
};

} // namespace pellacorda
