/*
 * Brings the data held in memory into line with the account that signs in, after the local
 * database may have been switched. The switch comes first and decides whether the rest is needed;
 * then the old shop's session, cart and issuers are dropped before anything is loaded again.
 * Providers are looked up one by one, and one that is absent is skipped.
 */
#include "main/account_preparation.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/local_data_switch.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/customer/application/customer_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/sync/application/sync_provider.h"

namespace pellacorda {

QCoro::Task<bool>
prepareLocalDataForAccount(ProviderTree &providers, AccountScope account, bool forceReset)
{
    const bool switched = switchLocalDataToAccount(providers, account, forceReset);
    // Without a switch the session, cart and loaded states still belong to this account, so they
    // stay untouched.
    if (!switched)
        co_return false;
    // The cloud session was the other account's.
    if (auto *sync = providers.find<SyncProvider>())
        sync->clearSession(false);
    // The cart held the other shop's products.
    if (auto *pdv = providers.find<PdvProvider>())
        pdv->clearCart();
    // The issuers of the data put aside go first, so no screen shows another shop's company.
    if (auto *issuers = providers.find<IssuerProvider>())
        co_await issuers->clearLocalIssuers();
    // Exceptions are not caught here: if a reload throws, the steps after it, the cash session
    // among them, do not run.
    co_await reloadAccountStates(providers);
    if (auto *cash = providers.find<CashRegisterProvider>())
        co_await cash->loadActiveSession();
    co_return switched;
}

QCoro::Task<> reloadAccountStates(ProviderTree &providers)
{
    if (auto *issuers = providers.find<IssuerProvider>())
        co_await issuers->load();
    if (auto *catalog = providers.find<CatalogProvider>())
        co_await catalog->loadCatalog();
    if (auto *customers = providers.find<CustomerProvider>())
        customers->loadCustomers();
}

// Unlike the reloads above, an exception from loadSales() ends here as a warning, so the awaiting
// caller carries on. Only types derived from std::exception are caught.
QCoro::Task<> reloadSalesHistory(ProviderTree &providers)
{
    SalesHistoryProvider *history = providers.find<SalesHistoryProvider>();
    if (!history)
        co_return;
    std::optional<QString> failure;
    try {
        co_await history->loadSales();
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    if (failure) {
        AppLogger::instance().warning(
            QStringLiteral("AUTH"),
            QStringLiteral("Histórico de vendas não recarregado: %1").arg(*failure));
    }
}

} // namespace pellacorda
