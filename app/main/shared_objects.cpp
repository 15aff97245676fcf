/*
 * Joins the objects start-up built with the screen state made over them. `buildProviderTree`
 * publishes the former as values and registers creators for the latter, some of which start their
 * first load before handing the object over. `homeScreens` then lists the tabs as creators that
 * look this state up when a tab shows, so a rebuilt screen finds the state its predecessor used.
 * The services and the tree are held by reference throughout, so both must outlive the creators
 * and the screens.
 */
#include "main/shared_objects.h"

#include "core/localization/locale_provider.h"
#include "core/theme/theme_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/ui/administrator_authorization_dialog.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_register_screen.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/ui/product_management_screen.h"
#include "features/customer/application/customer_provider.h"
#include "features/customer/ui/customer_management_screen.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/dashboard/ui/dashboard_screen.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/infrastructure/api_company_lookup.h"
#include "features/issuer/ui/dialog_issuer_onboarding_opener.h"
#include "features/printer/ui/receipt_output_dialog.h"
#include "features/reports/application/report_provider.h"
#include "features/reports/ui/reports_screen.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/ui/dialog_salesperson_list_opener.h"
#include "features/updater/application/update_provider.h"
#include "main/app_services.h"
#include "main/branch_switch/dialog_branch_selector_opener.h"
#include "main/home_page.h"
#include "main/modules/pdv_module.h"
#include "main/modules/pdv_tab.h"
#include "main/modules/sales_history_module.h"
#include "main/modules/settings_module.h"
#include "main/modules/sync_module.h"
#include "main/shell_sign_in_hooks.h"

#include <QPointer>

namespace pellacorda {
namespace {

// The product form's view of the issuer: its regime once the issuer state has loaded.
QCoro::Task<ProductTaxIssuer> loadProductTaxIssuer(IssuerProvider *issuers)
{
    // Waits for a load before looking at the issuer, so the product form does not take a company
    // still being read for a missing one. The pointer must stay valid until the task ends.
    co_await issuers->load();
    const std::optional<Issuer> &active = issuers->activeIssuer();
    // With no active issuer the regime stays empty and the country counts as Brazil; the load's
    // error travels along, so the form can tell a failure from a company not yet registered.
    co_return ProductTaxIssuer{.crt = active ? std::optional(active->crt) : std::nullopt,
                               .error = issuers->error(),
                               .isBrazil = active ? active->isBrazil() : true};
}

} // namespace

std::unique_ptr<ProviderTree> buildProviderTree(AppServices &services)
{
    auto tree = std::make_unique<ProviderTree>();
    tree->addValue(services.database);
    tree->addValue(services.operatorSession);
    tree->addCreated<AdministratorConsentPrompt>([&services](ProviderTree &) {
        return std::make_unique<DialogAdministratorConsentPrompt>(services.operatorSession);
    });
    tree->addCreated<SalespersonListOpener>([](ProviderTree &providers) {
        return std::make_unique<DialogSalespersonListOpener>(providers);
    });
    tree->addCreated<IssuerOnboardingOpener>([](ProviderTree &providers) {
        return std::make_unique<DialogIssuerOnboardingOpener>(providers);
    });
    tree->addCreated<SignInHooks>(
        [](ProviderTree &providers) { return std::make_unique<ShellSignInHooks>(providers); });
    tree->addCreated<BranchSelectorOpener>([](ProviderTree &providers) {
        return std::make_unique<DialogBranchSelectorOpener>(providers);
    });
    // The explicit type is the one the object is published under: readers ask for the interface,
    // here `CatalogRepository`, and need not know which class stands behind it.
    tree->addValue<CatalogRepository>(services.catalog);
    tree->addValue<IssuerRepository>(services.issuers);
    tree->addValue(services.postalCodes);
    tree->addValue<PreSaleRepository>(services.preSales);
    tree->addValue<CashRegisterRepository>(services.cashRegister);
    tree->addValue(services.nfce.service);
    // The reports store also answers for the totals of a cash session, so it is published under
    // that narrower role.
    tree->addValue<SessionSalesSummarySource>(services.reports);
    tree->addValue<OpeningReceiptPrinter>(services.documentPrinters.opening);
    tree->addValue<MovementReceiptPrinter>(services.documentPrinters.movement);
    tree->addValue<WidthAwareClosingReceiptPrinter>(services.documentPrinters.closing);
    tree->addValue<CancellationReceiptOutput>(services.documentPrinters.cancellation);
    tree->addCreated<LocaleProvider>([&services](ProviderTree &) {
        return std::make_unique<LocaleProvider>(services.preferences);
    });
    tree->addCreated<ThemeProvider>(
        [](ProviderTree &) { return std::make_unique<ThemeProvider>(); });
    tree->addCreated<AuthProvider>([&services](ProviderTree &) {
        auto auth = std::make_unique<AuthProvider>(services.rememberedAccess, services.authRemote,
                                                   services.accounts);
        // The restore runs while the gate shows its loading view.
        runDetached(auth->initializeRememberedAccess());
        // Handing over the pointer does not move the object itself, so the restore started above
        // goes on working on the same provider.
        return auth;
    });
    // Empty until the sign-in or a screen loads it.
    tree->addCreated<CatalogProvider>([&services](ProviderTree &) {
        return std::make_unique<CatalogProvider>(services.operatorSession, services.catalog);
    });
    tree->addCreated<CustomerProvider>([&services](ProviderTree &) {
        auto customers =
            std::make_unique<CustomerProvider>(services.operatorSession, services.customers);
        // Customers are asked for on creation, whereas the catalogue above waits for a caller.
        customers->loadCustomers();
        return customers;
    });
    // Loads the company data at once; the company lookup reads the cloud session at each call.
    tree->addCreated<IssuerProvider>([&services](ProviderTree &tree) {
        // Looks the sync provider up at each use, because it is registered further down and its
        // address and token change with the session. Without one, the lookup gets an empty address
        // and no token.
        const auto sync = [&tree] { return tree.find<SyncProvider>(); };
        auto lookup = std::make_unique<ApiCompanyLookup>(
            [sync] { return sync() ? sync()->config().baseUrl() : QString(); },
            [sync] { return sync() ? sync()->config().authToken() : std::nullopt; });
        auto issuers = std::make_unique<IssuerProvider>(services.operatorSession, std::move(lookup),
                                                        services.issuers);
        runDetached(issuers->load());
        return issuers;
    });
    // Loads the open shift at once; the sale tab, the cash tab and the after-sale refresh read it.
    tree->addCreated<CashRegisterProvider>([&services](ProviderTree &) {
        // One cash register store serves both the sessions and the movement categories; the
        // session totals come from the reports store, so the shift and the reports count from the
        // same source.
        auto cashRegister = std::make_unique<CashRegisterProvider>(CashRegisterCollaborators{
            .operatorSession = services.operatorSession,
            .sessions = services.cashRegister,
            .categories = services.cashRegister,
            .summaries = services.reports,
            .issuers = services.issuers,
            .openingPrinter = services.documentPrinters.opening,
            .movementPrinter = services.documentPrinters.movement,
            .closingPrinter = services.documentPrinters.closing,
        });
        runDetached(cashRegister->loadActiveSession());
        return cashRegister;
    });
    tree->addCreated<DashboardProvider>([&services](ProviderTree &) {
        return std::make_unique<DashboardProvider>(services.dashboard);
    });
    tree->addCreated<ReportProvider>([&services](ProviderTree &) {
        // The first three sources are the same store under three roles; the fourth is the sold
        // products printer.
        return std::make_unique<ReportProvider>(
            ReportSources{services.reports, services.reports, services.reports,
                          services.documentPrinters.soldProducts},
            services.operatorSession);
    });
    // Checks the release site once, when the gate first reads it.
    tree->addCreated<UpdateProvider>([&services](ProviderTree &) {
        // The launcher goes in as a plain pointer: the services keep ownership and must outlive
        // the provider.
        auto updates = std::make_unique<UpdateProvider>(services.updateSource,
                                                        services.installerLauncher.get());
        runDetached(updates->checkForUpdates());
        return updates;
    });
    // The sync provider is added last. That works because the creators above only look it up
    // inside functions called later; one that needed it at registration would have to come after
    // this block.
    registerPdvModule(*tree, services);
    registerSalesHistoryModule(*tree, services);
    registerSyncModule(*tree, services);
    return tree;
}

HomeTabScreen dashboardTab(ProviderTree &providers)
{
    return {HomeTab::dashboard, [&providers]() -> QWidget * {
                // The screen leads into the shell it stands in, known once it is shown there.
                auto screen = std::make_shared<QPointer<QWidget>>();
                // Makes one action per tab. The holder is still empty here, but each action shares
                // it and reads it only when triggered, after the screen has been put in. For
                // example, `openTab(HomeTab::products)` finds the shell around the screen at that
                // moment and selects the products tab by its number; with no shell found it does
                // nothing.
                const auto openTab = [screen](HomeTab tab) {
                    return [screen, tab] {
                        if (HomePage *home = HomePage::containing(*screen))
                            runDetached(home->selectTab(int(tab)));
                    };
                };
                // Reaches the shell the same way, so a sync asked for from the dashboard runs
                // through the shell's own request.
                const auto requestSync = [screen] {
                    if (HomePage *home = HomePage::containing(*screen))
                        home->requestSync();
                };
                *screen = new DashboardScreen(
                    &providers.read<DashboardProvider>(), providers.find<LocaleProvider>(),
                    {openTab(HomeTab::pdv), openTab(HomeTab::salesHistory),
                     openTab(HomeTab::cashRegister), openTab(HomeTab::products), requestSync});
                // The holder does not own the screen: it only follows it and turns null once the
                // screen is destroyed, so an action that outlives the screen holds no dangling
                // pointer.
                return *screen;
            }};
}

std::vector<HomeTabScreen> homeScreens(ProviderTree &providers, AppServices &services)
{
    // The order here is the order of the returned list. Every entry pairs a tab with its creator,
    // and no screen is built until a creator is called.
    return {
        dashboardTab(providers),
        pdvTab(providers, services),
        salesHistoryTab(providers),
        {HomeTab::cashRegister,
         [&providers]() -> QWidget * {
             return new CashRegisterScreen(providers.read<CashRegisterProvider>());
         }},
        {HomeTab::products,
         [&providers, &services]() -> QWidget * {
             ProductFormContext form;
             form.photos = &services.productPhotos;
             // Without an issuer state the form gets no loader at all. The lambda is not a
             // coroutine itself: it passes the pointer on by value, so the running task does not
             // depend on the lambda staying alive.
             if (auto *issuers = providers.find<IssuerProvider>())
                 form.loadTaxIssuer = [issuers] { return loadProductTaxIssuer(issuers); };
             // Taken when the screen is built, not at each use. After another user signs in, the
             // screen must be built anew for favourites and photos to follow that user.
             form.identity = signedInCatalogIdentity(providers, services.sync.provider);
             return new ProductManagementScreen(providers.read<CatalogProvider>(), form,
                                                &providers.read<LocaleProvider>());
         }},
        {HomeTab::customers,
         [&providers, &services]() -> QWidget * {
             return new CustomerManagementScreen(providers.read<CustomerProvider>(),
                                                 services.customerLookup);
         }},
        {HomeTab::reports,
         [&providers, &services]() -> QWidget * {
             // The closing printer is the one the cash register state prints with, so a closing
             // receipt printed again from the reports goes through the same printer.
             return new ReportsScreen({.reports = providers.read<ReportProvider>(),
                                       .sessions = services.cashRegister,
                                       .closingPrinter = services.documentPrinters.closing,
                                       .chooseOutput = showReceiptOutputDialog,
                                       .outputButtonStyle = receiptOutputButtonStyle()});
         }},
        settingsTab(providers, services),
    };
}

} // namespace pellacorda
