/*
 * Answers from the operator session first and falls back to the local accounts, so a user known
 * only to the session still counts. Blank ids are refused before either is asked.
 */
#include "features/auth/application/session_operator_activity_checker.h"

#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/auth_repository.h"

namespace pellacorda {

SessionOperatorActivityChecker::SessionOperatorActivityChecker(OperatorSessionProvider &session,
                                                               AuthRepository &accounts)
    : m_session(session), m_accounts(accounts)
{
}

bool SessionOperatorActivityChecker::isActiveOperator(const QString &userId)
{
    if (userId.trimmed().isEmpty())
        return false;
    if (m_session.isInitialized() && m_session.boundUserId() == userId)
        return true;
    return m_accounts.getLocalAccountByUserId(userId).has_value();
}

bool SessionOperatorActivityChecker::isActiveAdministrator(const QString &userId)
{
    if (userId.trimmed().isEmpty())
        return false;
    // Consents come first because an administrator who approved at a salesperson's counter is
    // neither the bound user nor necessarily a local account.
    if (m_session.holdsAuthorizationBy(userId))
        return true;
    if (m_session.canAdminister() && m_session.boundUserId() == userId)
        return true;
    const std::optional<LocalAccount> account = m_accounts.getLocalAccountByUserId(userId);
    // A local account counts as an administrator whenever its user is not a salesperson.
    return account && !account->toUser().isSalesperson();
}

} // namespace pellacorda
