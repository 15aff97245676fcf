#pragma once

#include "features/auth/application/operator_session_provider.h"

#include <functional>
#include <optional>

namespace pellacorda {

class AuthRepository;
class HttpAuthRemoteDataSource;

// Where the administrator's credentials are checked and which shop they must belong to, read at
// the moment of each check.
struct AdministratorScope
{
    // The backend address the sign-in uses (none: the default backend).
    std::function<std::optional<QString>()> baseUrl;
    // The branch owner of the current cloud session, when one is known.
    std::function<std::optional<QString>()> branchOwnerId;
};

// The administrator-credential checker of the operator session. An administrator is accepted when
// they are a local administrator account of this installation, or a backend account whose profile
// was read, not a salesperson, and of the same branch owner as the current cloud session when
// that is known. Every failure (wrong password, no network, database) answers none.
OperatorSessionProvider::AdministratorVerifier makeAdministratorVerifier(
    AuthRepository &accounts, HttpAuthRemoteDataSource &remote, AdministratorScope scope);

} // namespace pellacorda
