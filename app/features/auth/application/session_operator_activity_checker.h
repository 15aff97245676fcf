#pragma once

#include "features/auth/domain/operator_activity_checker.h"

namespace pellacorda {

class AuthRepository;
class OperatorSessionProvider;

// Who may act now, from the operator session and the local accounts: an operator is the bound
// user or a local account; an administrator is the authoriser of a consent the session holds
// unexpired, the bound user when that user may administer, or a local administrator account.
class SessionOperatorActivityChecker : public OperatorActivityChecker
{
public:
    SessionOperatorActivityChecker(OperatorSessionProvider &session, AuthRepository &accounts);

    bool isActiveOperator(const QString &userId) override;
    bool isActiveAdministrator(const QString &userId) override;

private:
    OperatorSessionProvider &m_session;
    AuthRepository &m_accounts;
};

} // namespace pellacorda
