/*
 * Checks administrator credentials against the local accounts and then the backend, and answers an
 * admin identity or none. The factory at the end binds the two account sources and the scope into
 * a callback, and each call of it runs verify once. The scope's functions are called during the
 * check, so they give the values of that moment.
 */
#include "features/auth/application/administrator_verifier.h"

#include "features/auth/domain/auth_repository.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"

namespace pellacorda {
namespace {

QCoro::Task<std::optional<OperatorIdentity>> verify(AuthRepository &accounts,
                                                    HttpAuthRemoteDataSource &remote,
                                                    AdministratorScope scope,
                                                    QString login,
                                                    QString password)
{
    login = login.trimmed().toLower();
    if (login.isEmpty() || password.isEmpty())
        co_return std::nullopt;
    try {
        const User user = co_await accounts.login(login, password);
        // A local salesperson is refused for good here; only an exception from the local login
        // leads on to the backend.
        if (user.isSalesperson())
            co_return std::nullopt;
        co_return OperatorIdentity{user.userId, user.userName, OperatorRole::admin};
    } catch (const std::exception &) {
        // Not a local account of this installation: the backend decides.
    }
    try {
        const std::optional<QString> base = scope.baseUrl ? scope.baseUrl() : std::nullopt;
        const BackendSignIn signIn = co_await remote.loginWithApi(login, password, base);
        // Without a profile nothing says this account may administer.
        if (!signIn.profileRead || signIn.accessType == 2)
            co_return std::nullopt;
        const std::optional<QString> shop =
            scope.branchOwnerId ? scope.branchOwnerId() : std::nullopt;
        // Without a known shop the branch is not compared. With one, a sign-in that named no
        // branch owner costs a second request, and an owner still unknown after it differs from
        // the shop and is refused.
        if (shop && !shop->isEmpty()) {
            std::optional<QString> branch = signIn.branchOwnerId;
            if (!branch) {
                const QString access = signIn.tokens.access;
                const QString address = HttpAuthRemoteDataSource::sanitizeUrl(base);
                branch = co_await remote.fetchBranchOwnerId(access, address);
            }
            if (branch != shop)
                co_return std::nullopt;
        }
        co_return OperatorIdentity{signIn.userId, signIn.userName, OperatorRole::admin};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

OperatorSessionProvider::AdministratorVerifier makeAdministratorVerifier(
    AuthRepository &accounts, HttpAuthRemoteDataSource &remote, AdministratorScope scope)
{
    // A plain lambda that calls a coroutine: verify takes the scope by value, so its frame holds
    // its own copy while suspended. The two references must outlive the callback.
    return [&accounts, &remote, scope](QString login, QString password) {
        return verify(accounts, remote, scope, std::move(login), std::move(password));
    };
}

} // namespace pellacorda
