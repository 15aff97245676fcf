/*
 * Builds the callback that checks an administrator's login, asking the local accounts first and
 * the backend second. It keeps references to both, so they must outlive it.
 */
#include "features/auth/application/administrator_verification.h"

#include "features/auth/domain/auth_repository.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"

namespace pellacorda {

OperatorSessionProvider::AdministratorVerifier
administratorVerifier(AuthRepository &accounts, HttpAuthRemoteDataSource &remote)
{
    return [&accounts, &remote](QString login,
                                QString password) -> QCoro::Task<std::optional<OperatorIdentity>> {
        try {
            const User local = accounts.login(login, password);
            if (local.isSalesperson())
                co_return std::nullopt;
            co_return OperatorIdentity{local.userId, local.userName, OperatorRole::admin};
        } catch (...) {
        }
        // Reached only when the local login threw: a local salesperson has already been refused
        // above, without asking the backend. An exception here also ends in none.
        try {
            const BackendSignIn signIn = co_await remote.loginWithApi(login, password);
            if (!signIn.profileRead || signIn.accessType == 2)
                co_return std::nullopt;
            co_return OperatorIdentity{signIn.userId, signIn.userName, OperatorRole::admin};
        } catch (...) {
        }
        co_return std::nullopt;
    };
}

} // namespace pellacorda
