#include "core/localization/locale_provider.h"
#include "core/utils/provider_tree.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "main/home_page.h"
#include "main/shared_objects.h"
#include "main/tab_switcher.h"
#include "support/fake_dashboard_repository.h"
#include "support/operator_session_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(HomeDashboardTest, ReloadsAtEverySelectionAndLeadsIntoTheShellsTabs)
{
    fixtures::OperatorSessionFixture operators;
    operators.bindAdministrator();
    LocaleProvider locale(operators.preferences, QLocale(QStringLiteral("pt_BR")));
    fixtures::FakeDashboardRepository repository;
    ProviderTree tree;
    tree.addValue(operators.session);
    tree.addValue(locale);
    // The fixed clock keeps the dashboard's dates from depending on the day the test runs.
    tree.addCreated<DashboardProvider>([&repository](ProviderTree &) {
        return std::make_unique<DashboardProvider>(repository,
                                                   fixtures::fixedClock("2025-03-15T12:00:00"));
    });
    const auto standIn = [](HomeTab tab) {
        return HomeTabScreen{tab, [tab] {
                                 auto *screen = new QLabel;
                                 screen->setObjectName(QStringLiteral("screen_%1").arg(int(tab)));
                                 return screen;
                             }};
    };
    HomePage home(tree, {standIn(HomeTab::pdv), standIn(HomeTab::products), dashboardTab(tree)});
    home.resize(1366, 800);
    home.show();

    home.selectTab(int(HomeTab::dashboard));
    home.findChild<TabSwitcher *>()->finishTransition();
    ASSERT_TRUE(QTest::qWaitFor([&] { return repository.calls == 1; }));
    home.selectTab(int(HomeTab::dashboard));
    ASSERT_TRUE(QTest::qWaitFor([&] { return repository.calls == 2; }));
    // Handling the pending events gives a third load the chance to start, so the count of 2 is not
    // read too early.
    QApplication::processEvents();
    EXPECT_EQ(repository.calls, 2); // the screen's own first load found one running or done

    home.currentScreen()->findChild<QAbstractButton *>("dashboard_health_stock")->click();
    EXPECT_EQ(home.selectedTab(), int(HomeTab::products));
    // The first button left the dashboard for products, so it has to be selected again before its
    // second button can be clicked.
    home.selectTab(int(HomeTab::dashboard));
    home.findChild<TabSwitcher *>()->finishTransition();
    home.currentScreen()->findChild<QAbstractButton *>("dashboard_open_pdv_button")->click();
    EXPECT_EQ(home.selectedTab(), int(HomeTab::pdv));
}

} // namespace
} // namespace pellacorda
