/*
 * Builds the settings tab from one small creator for each feature card, so the settings screen
 * receives functions that make the cards instead of finished widgets. Each creator finds its
 * providers or services when it is called, not when the tab is listed.
 */
#include "main/modules/settings_module.h"

#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/issuer_settings_section.h"
#include "features/nfce/ui/nfce_settings_section.h"
#include "features/printer/ui/printer_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/ui/operator_settings_section.h"
#include "main/app_services.h"

namespace pellacorda {

// The returned creators hold references to both arguments, so the tree and the services must
// outlive the tab entry.
HomeTabScreen settingsTab(ProviderTree &providers, AppServices &services)
{
    return {HomeTab::settings, [&providers, &services]() -> QWidget * {
                // A feature's card takes its place here in one line.
                return new SettingsScreen(
                    providers,
                    {.issuer = [&providers]() -> QWidget * {
                         return new IssuerSettingsSection(providers);
                     },
                     .nfce = [&providers]() -> QWidget * {
                         return new NfceSettingsSection(NfceSettingsServices::fromTree(providers));
                     },
                     .operators = [&providers]() -> QWidget * {
                         // `find` gives pointers, so a provider the tree lacks reaches the section
                         // as null instead of stopping the page from being built.
                         return new OperatorSettingsSection(
                             providers.find<OperatorSessionProvider>(),
                             {providers.find<SyncProvider>(), providers.find<IssuerProvider>()});
                     },
                     .printer = [&providers, &services]() -> QWidget * {
                         return new PrinterSettingsCard(providers, services.messenger,
                                                        services.preferences);
                     }});
            }};
}

} // namespace pellacorda
