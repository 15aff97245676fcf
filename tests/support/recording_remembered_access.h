#pragma once

// A remembered-access store that records what the account flows asked of it and can be told to
// fail.
#include "core/domain/errors.h"
#include "features/auth/domain/remembered_access_store.h"

#include <QStringList>

namespace pellacorda::fixtures {

class RecordingRememberedAccess : public RememberedAccessStore
{
public:
    QCoro::Task<> remember(LocalAccount account) override
    {
        calls << QStringLiteral("remember ") + account.id;
        if (failing)
            throw StateError(QStringLiteral("Proteção da sessão indisponível."));
        co_return;
    }
    QCoro::Task<> forget() override
    {
        calls << QStringLiteral("forget");
        if (failing)
            throw StateError(QStringLiteral("Arquivo de sessão em uso."));
        co_return;
    }

    QStringList calls;
    bool failing = false;
};

} // namespace pellacorda::fixtures
