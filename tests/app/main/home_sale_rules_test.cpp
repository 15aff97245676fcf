/*
 * Checks how the shell ties navigation to the sale: the sale tab needs an open cash session, and
 * an order in progress holds the operator on it. SaleShell joins a cash register, a point of sale
 * and a HomePage through one provider tree, so opening a session or adding an item reaches the
 * page through the providers. Selections and clicks may stop at a dialog; a test starts them, lets
 * events settle, then answers the dialog by its object name. Tabs are read as numbers: 0 sale, 1
 * history, 2 cash, 3 products.
 */
#include "core/theme/theme_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/open_cash_dialog.h"
#include "main/home_page.h"
#include "support/await_task.h"
#include "support/cash_register_provider_fixture.h"
#include "support/dialog_outcome.h"
#include "support/pdv_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// A shell over the real cash register and point of sale of one file, signed in as an
// administrator, with screens that say which tab they are and count how often they were built.
class SaleShell : public fixtures::PdvFixture
{
public:
    SaleShell()
    {
        tree.addValue(operatorSession.session);
        tree.addValue(theme);
        tree.addValue(cashRegister);
        tree.addValue(pdv);
        // The register must know whether a session is open before the page is built, since that
        // decides between the sale and the cash screen.
        awaitTask(cashRegister.loadActiveSession());
        std::vector<HomeTabScreen> screens;
        for (HomeTab tab : {HomeTab::pdv, HomeTab::salesHistory, HomeTab::cashRegister,
                            HomeTab::products, HomeTab::settings}) {
            screens.push_back({tab, [this, tab] {
                                   ++built[tab];
                                   auto *screen = new QLabel(QStringLiteral("tela"));
                                   screen->setObjectName(QStringLiteral("screen_%1").arg(int(tab)));
                                   return screen;
                               }});
        }
        page = std::make_unique<HomePage>(tree, screens);
        page->resize(1280, 800);
        page->show();
        settle();
    }

    // Runs the event loop in several short turns, because one finished step can queue the next, as
    // when a dialog's answer resumes a coroutine.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QTest::qWait(5);
        fixtures::settle();
    }
    void select(HomeTab tab)
    {
        // The selection can wait for a dialog's answer that the test gives only afterwards.
        // Awaiting the task here would then never return, so it is started detached.
        runDetached(page->selectTab(int(tab)));
        settle();
    }
    void click(const char *name)
    {
        QTest::mouseClick(page->findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
        settle();
    }
    QString screen() const
    {
        return page->currentScreen() ? page->currentScreen()->objectName() : QString();
    }
    QList<QDialog *> dialogs(const char *name) const
    {
        return page->findChildren<QDialog *>(QLatin1String(name));
    }
    void answer(const char *dialog, const char *button)
    {
        // An ASSERT in a helper ends only the helper; the calling test goes on with its own
        // checks.
        ASSERT_EQ(dialogs(dialog).size(), 1) << dialog;
        QTest::mouseClick(
            dialogs(dialog).first()->findChild<QAbstractButton *>(QLatin1String(button)),
            Qt::LeftButton);
        settle();
    }
    // Returns once the opening is over; the busy test starts its own call instead so that it can
    // look in between.
    void openCashSession() { awaitTask(cashRegister.openSession(100)); }

    ThemeProvider theme;
    fixtures::FakeSessionSummaries summaries;
    fixtures::RecordingOpeningPrinter openingPrinter;
    // Refers to the recording printer, so it has to be declared after it.
    fixtures::SlowOpeningPrinter slowOpeningPrinter{openingPrinter};
    fixtures::RecordingMovementPrinter movementPrinter;
    fixtures::RecordingClosingPrinter closingPrinter;
    // The clock reads the fixture's now at each call, not a value taken at construction.
    CashRegisterProvider cashRegister{{operatorSession.session, cash, cash, summaries, issuers,
                                       slowOpeningPrinter, movementPrinter, closingPrinter},
                                      [this] { return now; }};
    ProviderTree tree;
    std::map<HomeTab, int> built;
    // The last member, so the page is destroyed before the tree and the providers it works with.
    std::unique_ptr<HomePage> page;
};

TEST(HomeSaleRulesTest, TheSaleTabWaitsForAnOpenCashSession)
{
    SaleShell shell;
    EXPECT_EQ(shell.page->selectedTab(), 0);
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_2")) << "the cash screen stands in";

    // Starting from the history gives the refusal a tab to return to: back must end at 1, not at
    // the sale or cash tab.
    shell.select(HomeTab::salesHistory);
    shell.select(HomeTab::pdv);
    ASSERT_EQ(shell.dialogs("cash_closed_dialog").size(), 1);
    EXPECT_EQ(shell.dialogs("cash_closed_dialog")
                  .first()
                  ->findChild<QLabel *>(QStringLiteral("confirmation_text"))
                  ->text(),
              QStringLiteral("Abra o caixa antes de acessar o PDV ou registrar vendas."));
    shell.answer("cash_closed_dialog", "cash_closed_back");
    EXPECT_EQ(shell.page->selectedTab(), 1);
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_1"));

    shell.select(HomeTab::pdv);
    shell.answer("cash_closed_dialog", "cash_closed_open");
    EXPECT_EQ(shell.page->selectedTab(), 2);
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_2"));
    auto *opening = shell.page->window()->findChild<OpenCashDialog *>();
    ASSERT_NE(opening, nullptr);
    // Rejecting the form opens no session, yet the cash tab stays selected: the move there does
    // not depend on the opening.
    opening->reject();
    shell.settle();
    EXPECT_EQ(shell.page->selectedTab(), 2);
}

TEST(HomeSaleRulesTest, OpeningAndClosingTheSessionSwapsTheSaleTabAndTheCashScreen)
{
    SaleShell shell;
    ASSERT_EQ(shell.screen(), QStringLiteral("screen_2"));
    const int cashBuilt = shell.built[HomeTab::cashRegister];
    shell.openCashSession();
    shell.settle();
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_0")) << "the sale tab shows by itself";

    awaitTask(shell.cashRegister.closeSession(std::nullopt, 100));
    shell.settle();
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_2")) << "at once, without a choice";
    EXPECT_EQ(shell.page->selectedTab(), 0);
    EXPECT_EQ(shell.built[HomeTab::cashRegister], cashBuilt + 1) << "built anew";
}

TEST(HomeSaleRulesTest, TheSaleTabIsNotChosenWhileTheCashRegisterIsBusy)
{
    SaleShell shell;
    shell.select(HomeTab::salesHistory);
    // Holds the opening long enough for a selection to fall inside it.
    shell.slowOpeningPrinter.delay = std::chrono::milliseconds(800);
    // The register is passed as a parameter because a coroutine keeps its parameters, while
    // captures would be gone with the temporary lambda.
    runDetached([](CashRegisterProvider &cash) -> QCoro::Task<> {
        co_await cash.openSession(100);
    }(shell.cashRegister));
    ASSERT_TRUE(shell.cashRegister.isLoading() || shell.cashRegister.isOutputBusy());
    shell.select(HomeTab::pdv);
    EXPECT_TRUE(shell.dialogs("cash_closed_dialog").isEmpty());
    EXPECT_EQ(shell.page->selectedTab(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.cashRegister.isLoading(); }, 5000));
}

TEST(HomeSaleRulesTest, AnOrderInProgressStillLetsTheSalespersonsActionOpenTheList)
{
    SaleShell shell;
    shell.openCashSession();
    shell.settle();
    // One item in the cart is enough to count as an order in progress.
    shell.pdv.addItem(shell.stock(QStringLiteral("p1"), 10));
    // The profile menu's entry is one more way out of the sale; the sidebar action is not.
    shell.page->findChild<QAction *>(QStringLiteral("profile_salespersons_action"))->trigger();
    EXPECT_EQ(shell.dialogs("pdv_navigation_warning").size(), 1);
    EXPECT_TRUE(shell.dialogs("salesperson_list_dialog").isEmpty());
    shell.answer("pdv_navigation_warning", "pdv_navigation_warning_ok");

    shell.click("salespersons_sidebar_button");
    EXPECT_TRUE(shell.dialogs("pdv_navigation_warning").isEmpty());
    EXPECT_EQ(shell.dialogs("salesperson_list_dialog").size(), 1);
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_0"));
}

TEST(HomeSaleRulesTest, AnOrderInProgressHoldsEveryWayOutButTheSaleTabAndTheTheme)
{
    SaleShell shell;
    shell.openCashSession();
    shell.settle();
    shell.pdv.addItem(shell.stock(QStringLiteral("p1"), 10));
    struct Row
    {
        const char *name;
        std::function<void()> attempt;
    };
    const Row rows[] = {
        {"another tab", [&] { shell.select(HomeTab::products); }},
        {"the settings action", [&] { shell.click("settings_sidebar_button"); }},
        {"the logout action", [&] { shell.click("logout_button"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.attempt();
        // Repeating the attempt while the warning is open must not stack a second dialog.
        row.attempt();
        EXPECT_EQ(shell.dialogs("pdv_navigation_warning").size(), 1) << "once per attempt";
        EXPECT_EQ(shell.page->selectedTab(), 0);
        EXPECT_EQ(shell.screen(), QStringLiteral("screen_0"));
        shell.answer("pdv_navigation_warning", "pdv_navigation_warning_ok");
        EXPECT_TRUE(shell.dialogs("pdv_navigation_warning").isEmpty());
    }
    // The question is not a plain read: asked during an order it also opens the warning, which is
    // why one is answered below.
    EXPECT_FALSE(shell.page->canLeavePdv()) << "a new attempt warns again";
    shell.settle();
    shell.answer("pdv_navigation_warning", "pdv_navigation_warning_ok");

    shell.click("topbar_theme_toggle_button");
    EXPECT_EQ(shell.theme.themeMode(), ThemeMode::dark);
    EXPECT_TRUE(shell.dialogs("pdv_navigation_warning").isEmpty());

    // With the cart empty the order is over, and the products tab held back above now opens.
    shell.pdv.clearCart();
    shell.select(HomeTab::products);
    EXPECT_EQ(shell.screen(), QStringLiteral("screen_3"));
}

} // namespace
} // namespace pellacorda
