#pragma once

#include "core/config/preferences_store.h"
#include "core/network/device_id_store.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/catalog/infrastructure/database_service.h"

namespace pellacorda {

// The long-lived objects start-up builds once and hands to everyone who needs them. They live as
// long as the window; the provider tree publishes them.
struct AppServices
{
    PreferencesStore preferences;
    DatabaseService database;
    HttpAuthRemoteDataSource authRemote;
    DeviceIdStore deviceIds{preferences};
};

} // namespace pellacorda
