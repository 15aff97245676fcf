/*
 * Builds the cloud sync over the start-up services and joins it to the rest of the program through
 * callbacks. Requests, administrator checks and NFC-e operations each take their address, tokens
 * or branch from the provider's configuration. In the other direction, the provider tells the HTTP
 * client of a new address, and the product stores and the issuer state of what a run changed.
 */
#include "main/modules/sync_module.h"

#include "core/config/app_config.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "main/app_services.h"

namespace pellacorda {

// Members are built in the order the header declares them: `files`, `remote` and `sessionStore`
// must stay ahead of `provider`, which is given all three. One `remote` fills three of its roles.
SyncModule::SyncModule(AppServices &services)
    : remote(services.httpClient, files)
    , sessionStore(services.preferences, services.sessionProtector)
    , provider(SyncProviderDependencies{
          .operatorSession = services.operatorSession,
          .auth = services.authRemote,
          .accounts = services.accounts,
          .catalog = services.catalog,
          .customers = services.customers,
          .issuers = services.issuers,
          .remote = remote,
          .multiBranch = remote,
          .branches = remote,
          .sales = services.sales,
          .salesHistory = services.salesHistory,
          .sessionStore = sessionStore,
          .files = files,
          .onConfigChanged =
              [&client = services.httpClient](const SyncConfig &config) {
                  client.updateBaseUrl(config.baseUrl());
              },
          .defaultBaseUrl = AppConfig::defaultBackendBaseUrl(),
      })
{
}

SyncModule::~SyncModule()
{
    // Runs before any member is destroyed, while the stores and the remote source the provider
    // works with still exist.
    provider.dispose();
}

AuthenticatedHttpClientCallbacks cloudSessionCallbacks(AppServices &services)
{
    // The explicit return type keeps this a reference to the live configuration instead of a copy.
    // Nothing is read until a callback runs, so the callbacks can be made before the sync module
    // exists.
    const auto config = [&services]() -> const SyncConfig & {
        return services.sync.provider.config();
    };
    return {
        .accessTokenProvider = [config] { return config().authToken(); },
        .refreshTokenProvider = [config] { return config().refreshToken(); },
        .branchOwnerIdProvider = [config] { return config().branchOwnerId(); },
        .deviceIdProvider = [&services] { return services.deviceIds.deviceId(); },
        .deviceNameProvider = [&services] { return services.deviceIds.deviceName(); },
        .onSessionExpired = [&services] { services.sync.provider.clearSession(); },
        .onTokenRefreshed =
            [&services](const QString &token) { services.sync.provider.updateAccessToken(token); },
    };
}

AdministratorScope cloudAdministratorScope(AppServices &services)
{
    return {
        .baseUrl =
            [&services] {
                return std::optional<QString>(services.sync.provider.config().baseUrl());
            },
        .branchOwnerId = [&services] { return services.sync.provider.config().branchOwnerId(); },
    };
}

CloudConnection toCloudConnection(const SyncConfig &config)
{
    // A snapshot: later changes to the configuration do not reach it, so callers convert again for
    // each operation.
    return {.authToken = config.authToken(),
            .baseUrl = config.baseUrl(),
            .branchOwnerId = config.branchOwnerId()};
}

CatalogAccountIdentity signedInCatalogIdentity(ProviderTree &tree, const SyncProvider &sync)
{
    const AuthProvider *auth = tree.find<AuthProvider>();
    const std::optional<User> user = auth ? auth->user() : std::nullopt;
    // Nobody signed in, or no auth state in the tree, gives an empty identity.
    if (!user)
        return {};
    // The cloud session's e-mail goes along with the user's own, since the two can belong to
    // different accounts; no connected e-mail counts as an empty one.
    return catalogAccountIdentity(user->userId, user->userEmail,
                                  sync.connectedEmail().value_or(QString()),
                                  sync.config().branchOwnerId());
}

void registerSyncModule(ProviderTree &tree, AppServices &services)
{
    SyncProvider &sync = services.sync.provider;
    sync.onProductRekeyed = [&tree, &services, &sync](const QString &oldId, const QString &newId) {
        // Worked out once per re-keyed product, so the favourite and the photo move under the same
        // identity.
        const CatalogAccountIdentity identity = signedInCatalogIdentity(tree, sync);
        services.productFavorites.moveProduct(identity, oldId, newId);
        services.productPhotos.moveProduct(identity, oldId, newId);
    };
    // Read again at once, so that the next sale is written under the issuer now in force.
    sync.onIssuersChanged = [&tree] {
        if (auto *issuers = tree.find<IssuerProvider>())
            runDetached(issuers->load());
    };
    tree.addValue(sync);
    tree.addValue<IssuerCloud>(services.sync.issuerCloud);
}

} // namespace pellacorda
