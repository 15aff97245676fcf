#pragma once

// An initialised operator session over preferences of its own, bound to an administrator, a
// salesperson or nobody.
#include "core/config/preferences_store.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "support/preference_files.h"

namespace pellacorda::fixtures {

enum class SessionOperator { administrator, salesperson, nobody };

class OperatorSessionFixture
{
public:
    explicit OperatorSessionFixture(SessionOperator who = SessionOperator::administrator)
    {
        m_session.initialize();
        bind(who);
    }

    OperatorSessionProvider &session() { return m_session; }

    void bind(SessionOperator who)
    {
        if (who == SessionOperator::nobody)
            m_session.bindCompany(std::nullopt, false, std::nullopt);
        else
            m_session.bindCompany(QStringLiteral("user-1"), who == SessionOperator::salesperson,
                                  QStringLiteral("Ana"));
    }

private:
    PreferenceFiles m_files;
    PreferencesStore m_preferences{m_files.newPath()};
    LocalAccessModeStore m_accessModeStore{m_preferences};
    OperatorSessionProvider m_session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        m_accessModeStore};
};

} // namespace pellacorda::fixtures
