/*
 * Switches the local data to the account signing in and brings the provider states in line with
 * it. The database reports whether a reset took place; only then is the sync session cleared and
 * the states reloaded. Each provider is looked up first and skipped when absent.
 */
#include "features/auth/ui/account_preparation.h"

#include "core/storage/database_service.h"
#include "core/utils/provider_tree.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/customer/application/customer_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"

namespace pellacorda {

QCoro::Task<bool>
prepareLocalDataForAccount(ProviderTree &providers, AccountScope account, bool forceReset)
{
    DatabaseService *database = providers.find<DatabaseService>();
    // Without a database nothing can be reset, so the result is false and the other providers stay
    // untouched.
    const bool switched = database && database->prepareForAccount(account, forceReset);
    if (!switched)
        co_return false;
    // The cloud session was the other account's.
    if (auto *sync = providers.find<SyncProvider>())
        sync->clearSession(false);
    co_await reloadAccountStates(providers);
    co_return switched;
}

void refuseUnlessLocalDataCanBeReset(ProviderTree &providers, const QString &email)
{
    if (DatabaseService *database = providers.find<DatabaseService>())
        database->refuseResetWhileWorkIsPending(email);
}

QCoro::Task<> reloadAccountStates(ProviderTree &providers)
{
    // The issuers of the data put aside go first, so no screen shows another shop's company.
    IssuerProvider *issuers = providers.find<IssuerProvider>();
    if (issuers)
        co_await issuers->clearLocalIssuers();
    if (auto *catalog = providers.find<CatalogProvider>())
        co_await catalog->loadCatalog();
    if (auto *customers = providers.find<CustomerProvider>())
        customers->loadCustomers();
    // The issuers were emptied at the start and are filled again only here.
    if (issuers)
        co_await issuers->load();
}

} // namespace pellacorda
