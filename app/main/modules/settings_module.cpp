#include "main/modules/settings_module.h"

#include "features/printer/ui/printer_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "main/app_services.h"

namespace pellacorda {

HomeTabScreen settingsTab(ProviderTree &providers, AppServices &services)
{
    return {HomeTab::settings, [&providers, &services]() -> QWidget * {
                // A feature's card takes its place here in one line.
                return new SettingsScreen(
                    providers, {.printer = [&providers, &services]() -> QWidget * {
                        return new PrinterSettingsCard(providers, services.messenger,
                                                       services.preferences);
                    }});
            }};
}

} // namespace pellacorda
