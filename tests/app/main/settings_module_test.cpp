#include "main/modules/settings_module.h"

#include "core/utils/provider_tree.h"
#include "engine/local_binary_messenger.h"
#include "features/nfce/ui/nfce_settings_section.h"
#include "features/printer/ui/printer_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "main/app_services.h"
#include "main/shared_objects.h"
#include "support/screenshots.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace pellacorda {
namespace {

TEST(SettingsModuleTest, theSettingsTabHoldsThePdvModeAndThePrinterCardOverTheRealServices)
{
    engine::LocalBinaryMessenger messenger;
    AppServices services(messenger);
    services.operatorSession.initialize();
    std::unique_ptr<ProviderTree> tree = buildProviderTree(services);

    const std::vector<HomeTabScreen> screens = homeScreens(*tree, services);
    const auto tab = std::find_if(screens.cbegin(), screens.cend(), [](const HomeTabScreen &s) {
        return s.tab == HomeTab::settings;
    });
    ASSERT_NE(tab, screens.cend());
    std::unique_ptr<QWidget> screen(tab->create());
    QCoreApplication::processEvents();
    ASSERT_NE(dynamic_cast<SettingsScreen *>(screen.get()), nullptr);
    EXPECT_NE(screen->findChild<QPushButton *>(QStringLiteral("pdv_mode_touch")), nullptr);
    // The issuer store is among the shared objects, so the printer card shows its screen.
    auto *printer = screen->findChild<PrinterSettingsCard *>();
    ASSERT_NE(printer, nullptr);
    EXPECT_NE(printer->screen(), nullptr);
    // No issuer yet counts as a Brazilian one: the NFC-e card tells what is missing.
    auto *nfce = screen->findChild<NfceSettingsSection *>();
    ASSERT_NE(nfce, nullptr);
    screen->resize(1366, 768);
    screen->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(nfce->isVisible());
    EXPECT_TRUE(fixtures::saveScreenshot(*screen, QStringLiteral("settings_tab_nfce.png")));
}

} // namespace
} // namespace pellacorda
