#include "main/modules/settings_module.h"

#include "core/utils/provider_tree.h"
#include "engine/local_binary_messenger.h"
#include "features/issuer/application/issuer_cloud.h"
#include "features/nfce/ui/nfce_settings_section.h"
#include "features/printer/ui/printer_screen.h"
#include "features/settings/ui/settings_screen.h"
#include "features/sync/application/sync_provider.h"
#include "main/app_services.h"
#include "main/shared_objects.h"
#include "support/screenshots.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pellacorda {
namespace {

// The settings tab's screen as the home builds it over the real services; none without the tab.
struct SettingsTab
{
    SettingsTab()
    {
        services.operatorSession.initialize();
        tree = buildProviderTree(services);
        for (const HomeTabScreen &tab : homeScreens(*tree, services)) {
            if (tab.tab == HomeTab::settings)
                screen.reset(tab.create());
        }
    }

    engine::LocalBinaryMessenger messenger;
    AppServices services{messenger};
    std::unique_ptr<ProviderTree> tree;
    std::unique_ptr<QWidget> screen;
};

TEST(SettingsModuleTest, theSettingsTabHoldsThePdvModeAndThePrinterCardOverTheRealServices)
{
    SettingsTab tab;
    const std::unique_ptr<QWidget> &screen = tab.screen;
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

// The company card knows the branch switch and the sync only through the shell: its button reaches
// the switch, which asks for an administrator first, and its cloud is the sync's.
TEST(SettingsModuleTest, theCompanyCardReachesTheBranchSwitchAndTheSyncThroughTheShell)
{
    SettingsTab tab;
    const std::unique_ptr<QWidget> &screen = tab.screen;
    ASSERT_NE(screen, nullptr);
    screen->resize(1366, 768);
    screen->show();
    QCoreApplication::processEvents();

    auto *branch = screen->findChild<QPushButton *>(QStringLiteral("issuer_branch_button"));
    ASSERT_NE(branch, nullptr);
    branch->click();
    EXPECT_TRUE(QTest::qWaitFor([&screen] {
        const auto *text = screen->findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return text && text->text() == QStringLiteral("Faça login para continuar.");
    }));

    // Its cloud is the sync's: the card hears of the sync's changes and reads its session.
    IssuerCloud &cloud = tab.tree->read<IssuerCloud>();
    QSignalSpy cloudChanges(&cloud, &ChangeNotifier::changed);
    tab.tree->read<SyncProvider>().clearSession(false);
    EXPECT_GE(cloudChanges.count(), 1);
    EXPECT_FALSE(cloud.hasSession());
}

} // namespace
} // namespace pellacorda
