/*
 * Registers the point of sale's objects in the provider tree and supplies the work that follows a
 * stored sale. Most are factories that capture the services by reference, so the services must
 * outlive the tree's use of them. The PdvProvider factory attaches the refresh callback, which
 * finds the other providers in the tree only when it runs.
 */
#include "main/modules/pdv_module.h"

#include "core/utils/await_together.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/infrastructure/sqlite_checkout_app_repository.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/infrastructure/local_pdv_settings_store.h"
#include "features/sync/application/sync_provider.h"
#include "main/app_services.h"

namespace pellacorda {
namespace {

QCoro::Task<> refreshAfterSale(ProviderTree &tree)
{
    // Both providers are looked up before either reload starts, so a missing one fails with
    // nothing half done.
    CashRegisterProvider &cash = tree.read<CashRegisterProvider>();
    CatalogProvider &catalog = tree.read<CatalogProvider>();
    std::vector<QCoro::Task<>> reloads;
    // A QCoro task starts running when it is called, so both reloads are under way before the wait
    // below.
    reloads.push_back(cash.loadActiveSession());
    reloads.push_back(catalog.reloadCurrentView());
    // A failure here leaves the function, so the recount and the background sync are skipped.
    co_await awaitTogether(std::move(reloads));
    SyncProvider &sync = tree.read<SyncProvider>();
    // The count goes through every sale not yet sent (a shop offline for a year has them all):
    // the sale screen does not wait for it.
    runDetached(sync.refreshPendingSalesCount());
    if (sync.canSyncWithCloud())
        sync.requestBackgroundSync();
}

} // namespace

void registerPdvModule(ProviderTree &tree, AppServices &services)
{
    // The one favourites store, which the sync also moves when it re-keys a product.
    tree.addValue<ProductFavoritesStore>(services.productFavorites);
    tree.addCreated<CheckoutAppRepository>(
        [&services](ProviderTree &) -> std::unique_ptr<CheckoutAppRepository> {
            return std::make_unique<SqliteCheckoutAppRepository>(services.database);
        });
    tree.addCreated<LocalPdvSettingsStore>([&services](ProviderTree &) {
        return std::make_unique<LocalPdvSettingsStore>(services.preferences);
    });
    // Reading the store from the tree creates it first if needed. The same store is passed for two
    // constructor parameters.
    tree.addCreated<PdvSettingsProvider>([&services](ProviderTree &providers) {
        LocalPdvSettingsStore &store = providers.read<LocalPdvSettingsStore>();
        auto settings =
            std::make_unique<PdvSettingsProvider>(store, store, services.operatorSession);
        // Until it ends, readers see the touch screen and the default payments.
        runDetached(settings->load());
        return settings;
    });
    tree.addCreated<PdvProvider>([&services](ProviderTree &providers) {
        auto pointOfSale = std::make_unique<PdvProvider>(PdvCollaborators{
            .operatorSession = services.operatorSession,
            .issuers = services.issuers,
            .productionOrders = services.productionTickets.service,
            .receiptPrinter = services.saleReceipts.printer,
            .receiptOutput = services.saleReceipts.printer,
            .sales = services.sales,
            .nfce = &services.nfce.service,
        });
        // The callback is attached before the provider is handed out, so no caller can complete a
        // sale without it.
        pointOfSale->setOnSaleCompleted(afterSaleRefresh(providers));
        return pointOfSale;
    });
}

// The returned function keeps a reference to the tree, which must outlive it and any refresh still
// running.
std::function<QCoro::Task<>()> afterSaleRefresh(ProviderTree &tree)
{
    return [&tree] { return refreshAfterSale(tree); };
}

} // namespace pellacorda
