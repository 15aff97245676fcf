#pragma once

#include "core/config/preferences_store.h"
#include "features/catalog/infrastructure/database_service.h"

namespace pellacorda {

// The long-lived objects start-up builds once and hands to everyone who needs them. They live as
// long as the window; the provider tree publishes them.
struct AppServices
{
    PreferencesStore preferences;
    DatabaseService database;
};

} // namespace pellacorda
