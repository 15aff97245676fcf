#pragma once

// An operator session over a preferences file of its own, bound to an administrator or a
// salesperson. Administrator consents are not exercised through it.
#include "core/config/preferences_store.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "support/preference_files.h"

namespace pellacorda::fixtures {

class OperatorSessionFixture
{
public:
    OperatorSessionFixture() { session.initialize(); }

    void bindAdministrator()
    {
        session.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }
    void bindSalesperson()
    {
        session.bindCompany(QStringLiteral("seller-1"), true, QStringLiteral("Bia"));
    }

    PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocalAccessModeStore accessModeStore{preferences};
    OperatorSessionProvider session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessModeStore};
};

} // namespace pellacorda::fixtures
