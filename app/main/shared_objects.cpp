#include "main/shared_objects.h"

#include "core/localization/locale_provider.h"
#include "core/theme/theme_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/customer/application/customer_provider.h"
#include "features/customer/ui/customer_management_screen.h"
#include "main/app_services.h"

namespace pellacorda {

std::unique_ptr<ProviderTree> buildProviderTree(AppServices &services)
{
    auto tree = std::make_unique<ProviderTree>();
    tree->addValue(services.database);
    tree->addValue(services.operatorSession);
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
        return auth;
    });
    tree->addCreated<CustomerProvider>([&services](ProviderTree &) {
        auto customers =
            std::make_unique<CustomerProvider>(services.operatorSession, services.customers);
        customers->loadCustomers();
        return customers;
    });
    return tree;
}

std::vector<HomeTabScreen> homeScreens(ProviderTree &providers, AppServices &services)
{
    return {
        {HomeTab::customers,
         [&providers, &services]() -> QWidget * {
             return new CustomerManagementScreen(providers.read<CustomerProvider>(),
                                                 services.customerLookup);
         }},
    };
}

} // namespace pellacorda
