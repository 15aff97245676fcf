#pragma once

#include "core/config/preferences_store.h"
#include "core/network/device_id_store.h"
#include "features/auth/application/administrator_verifier.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/auth/infrastructure/windows_session_protector.h"
#include "features/catalog/infrastructure/database_service.h"
#include "main/remembered_access_unavailable.h"

namespace pellacorda {

// The long-lived objects start-up builds once, in this order, and hands to everyone who needs
// them. They live as long as the window; the provider tree publishes them.
struct AppServices
{
    explicit AppServices(engine::BinaryMessenger &messenger) : sessionProtector(messenger) {}

    PreferencesStore preferences;
    DatabaseService database;
    WindowsSessionProtector sessionProtector;
    SqliteAuthRepository authRepository{database, sessionProtector};
    HttpAuthRemoteDataSource authRemote;
    LocalAccessModeStore accessModeStore{preferences};
    // Administrators are checked at the default backend, for no particular branch, until the
    // sync service holds the session's address and branch.
    OperatorSessionProvider operatorSession{
        makeAdministratorVerifier(authRepository, authRemote, {}), accessModeStore};
    RememberedAccessUnavailable rememberedAccess;
    DeviceIdStore deviceIds{preferences};
};

} // namespace pellacorda
