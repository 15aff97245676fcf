#pragma once

#include "core/network/authenticated_http_client.h"
#include "features/auth/application/administrator_verifier.h"
#include "features/catalog/domain/catalog_account_identity.h"
#include "features/pdv/domain/cloud_connection.h"
#include "features/sync/application/sync_issuer_cloud.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "features/sync/infrastructure/http_sync_remote_data_source.h"
#include "features/sync/infrastructure/local_sync_session_store.h"

namespace pellacorda {

class ProviderTree;
struct AppServices;

// The cloud sync: the backend client on the shared HTTP client, the remembered session, the
// one `SyncProvider` and the company screens' view of it, built at start-up after every store it
// reads. It lives as long as the services; its provider is disposed first, so no background run
// starts while they go.
struct SyncModule
{
    // `services` must have built everything but this module.
    explicit SyncModule(AppServices &services);
    ~SyncModule();

    SyncModule(const SyncModule &) = delete;
    SyncModule &operator=(const SyncModule &) = delete;

    FileExchangeService files;
    HttpSyncRemoteDataSource remote;
    LocalSyncSessionStore sessionStore;
    SyncProvider provider;
    SyncIssuerCloud issuerCloud{provider};
};

// The shared HTTP client's callbacks: the tokens and the branch of the sync's configuration at
// the moment of each request, the device of this computer, an expired session ended and a renewed
// token kept by the sync. None is called before start-up has built the sync module.
AuthenticatedHttpClientCallbacks cloudSessionCallbacks(AppServices &services);

// Where administrators are checked: the sync session's backend address and branch, read at each
// check.
AdministratorScope cloudAdministratorScope(AppServices &services);

// The session the NFC-e operations of the checkout and the sales history speak through.
CloudConnection toCloudConnection(const SyncConfig &config);

// Whose favourites and product photos are meant: the signed-in user, with the sync's branch
// while the cloud session is that user's.
CatalogAccountIdentity signedInCatalogIdentity(ProviderTree &tree, const SyncProvider &sync);

// Publishes the sync provider with the company screens' view of it and lets a product re-keyed by a
// run take its favourites and photo along, under the identity of whoever is signed in then.
void registerSyncModule(ProviderTree &tree, AppServices &services);

} // namespace pellacorda
