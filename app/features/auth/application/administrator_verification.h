#pragma once

#include "features/auth/application/operator_session_provider.h"

namespace pellacorda {

class AuthRepository;
class HttpAuthRemoteDataSource;

// The administrator-credential checker of the operator session: the local account first, then
// the backend when the local one does not accept the password. Salespersons, and backend sign-ins
// whose profile could not be read, are refused. Every failure answers none.
OperatorSessionProvider::AdministratorVerifier
administratorVerifier(AuthRepository &accounts, HttpAuthRemoteDataSource &remote);

} // namespace pellacorda
