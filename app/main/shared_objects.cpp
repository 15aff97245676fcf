#include "main/shared_objects.h"

#include "core/localization/locale_provider.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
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
        return std::make_unique<AuthProvider>(services.rememberedAccess, services.authRemote,
                                              services.authRepository);
    });
    return tree;
}

} // namespace pellacorda
