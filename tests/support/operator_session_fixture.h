#pragma once

// An operator session over a preferences file of its own, bound to an administrator or a
// salesperson. The administrator "gerente@loja.com" with the password "certa" may consent.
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
    // The session's time when set, else the system's: consents age with it.
    std::optional<TimePoint> now;
    OperatorSessionProvider session{
        [](QString login, QString password) -> QCoro::Task<std::optional<OperatorIdentity>> {
            if (login == QStringLiteral("gerente@loja.com") && password == QStringLiteral("certa"))
                co_return OperatorIdentity{QStringLiteral("adm-9"), QStringLiteral("Carla"),
                                           OperatorRole::admin};
            co_return std::nullopt;
        },
        accessModeStore, [this] { return now ? *now : systemClock()(); }};
};

} // namespace pellacorda::fixtures
