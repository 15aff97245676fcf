/*
 * Checks the home shell as its user sees it: which tabs are offered, what a selection does, which
 * texts follow the operator and the language, and how the top bar and sidebar react. Shell builds
 * a HomePage over label screens that count their builds and carry the tab number in their object
 * name, so a test can read the shown screen by name. Operator and language can change while the
 * page lives, and the tests expect the same page to follow them. Widgets are found by object name,
 * so renaming one breaks these tests.
 */
#include "main/home_page.h"

#include "core/localization/locale_provider.h"
#include "core/theme/theme_provider.h"
#include "core/utils/provider_tree.h"
#include "main/home_sidebar.h"
#include "support/operator_session_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace pellacorda {
namespace {

// The operator a shell is bound to; nobody is bound as an absent user id and name, with the
// salesperson flag false.
enum class Signed { administrator, salesperson, nobody };

// A shell over a provider tree with an operator session, a theme and a language state, and
// screens that record how often each was built.
class Shell
{
public:
    explicit Shell(Signed who, std::vector<HomeTab> tabs, bool withSession = true)
    {
        // The operator is bound before the page exists, so the page's first tabs and screen are
        // already chosen for that operator.
        bind(who);
        // Without this step the page finds no operator session in the tree, even though bind() has
        // set one up; the permission table covers that case.
        if (withSession)
            m_tree.addValue(m_session);
        m_tree.addValue(m_theme);
        m_tree.addValue(m_locale);
        std::vector<HomeTabScreen> screens;
        for (HomeTab tab : tabs) {
            // The builder keeps this, so the shell must stay where it was constructed for as long
            // as the page can build screens.
            screens.push_back({tab, [this, tab] {
                                   ++built[tab];
                                   auto *screen =
                                       new QLabel(QStringLiteral("tela %1").arg(int(tab)));
                                   screen->setObjectName(QStringLiteral("screen_%1").arg(int(tab)));
                                   return screen;
                               }});
        }
        page = std::make_unique<HomePage>(m_tree, screens);
        page->resize(1280, 800);
    }

    void bind(Signed who)
    {
        if (who == Signed::nobody)
            m_session.bindCompany(std::nullopt, false, std::nullopt);
        else
            m_session.bindCompany(QStringLiteral("user-1"), who == Signed::salesperson,
                                  who == Signed::salesperson ? QStringLiteral("Bia")
                                                             : QStringLiteral("Ana"));
    }

    // The numbers, in order, of the tabs whose sidebar buttons are not hidden. Products and
    // customers give {3, 4}.
    QList<int> sidebarEntries() const
    {
        QList<int> shown;
        for (int tab = 0; tab < homeTabCount; ++tab) {
            // isHidden() also works on a page that was never shown, where isVisible() would be
            // false throughout. A button must exist for each tab number, offered or not, because
            // the result is dereferenced.
            if (!button(QStringLiteral("sidebar_menu_%1").arg(tab))->isHidden())
                shown.append(tab);
        }
        return shown;
    }
    QAbstractButton *button(const QString &name) const
    {
        return page->findChild<QAbstractButton *>(name);
    }
    QString screenName() const
    {
        // An empty name means that no screen is shown, as for a salesperson with only the catalog
        // tabs.
        return page->currentScreen() ? page->currentScreen()->objectName() : QString();
    }
    QString snackBar() const
    {
        // A page without a snack bar gives an empty string, which the selection test reads as no
        // refusal.
        const auto *label = page->findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label ? label->text() : QString();
    }

    std::map<HomeTab, int> built;
    std::unique_ptr<HomePage> page;
    ThemeProvider &theme() { return m_theme; }
    LocaleProvider &locale() { return m_locale; }

private:
    // Declared before the members below because the session reference and the locale are
    // initialized from it.
    fixtures::OperatorSessionFixture m_operators;
    OperatorSessionProvider &m_session = m_operators.session;
    ThemeProvider m_theme;
    LocaleProvider m_locale{m_operators.preferences, QLocale(QStringLiteral("pt_BR"))};
    ProviderTree m_tree;
};

using Tabs = std::vector<HomeTab>;
const Tabs catalogTabs = {HomeTab::products, HomeTab::customers};
const Tabs everyKind = {HomeTab::pdv, HomeTab::products, HomeTab::settings};

TEST(HomePageTest, TabsShowByPermissionAndScreen)
{
    struct Row
    {
        const char *name;
        Signed who;
        Tabs tabs;
        bool withSession;
        QList<int> entries;
        QString screen;
        // Settings is judged by its own sidebar button: its screen is in the administrator's list,
        // yet the expected entries are only 0 and 3.
        bool settings;
    };
    const Row rows[] = {
        {"administrator, the catalog screens",
         Signed::administrator,
         catalogTabs,
         true,
         {3, 4},
         "screen_3",
         false},
        {"salesperson, the catalog screens: nothing of theirs",
         Signed::salesperson,
         catalogTabs,
         true,
         {},
         "",
         false},
        {"administrator, a counter tab and settings",
         Signed::administrator,
         everyKind,
         true,
         {0, 3},
         "screen_0",
         true},
        {"salesperson, a counter tab and settings",
         Signed::salesperson,
         everyKind,
         true,
         {0},
         "screen_0",
         false},
        {"nobody signed in administers nothing",
         Signed::nobody,
         everyKind,
         true,
         {0},
         "screen_0",
         false},
        {"without an operator session nobody administers",
         Signed::administrator,
         everyKind,
         false,
         {0},
         "screen_0",
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Shell shell(row.who, row.tabs, row.withSession);
        EXPECT_EQ(shell.sidebarEntries(), row.entries);
        EXPECT_EQ(shell.screenName(), row.screen);
        EXPECT_EQ(!shell.button(QStringLiteral("settings_sidebar_button"))->isHidden(),
                  row.settings);
    }
}

// A refused selection must leave the tab as it was and say why; an accepted one must move to the
// tab and leave the snack bar empty.
TEST(HomePageTest, SelectionAsksThePermissionOfTheTab)
{
    struct Row
    {
        const char *name;
        Signed who;
        HomeTab tab;
        QString refusal; // empty: selected
    };
    const Row rows[] = {
        {"administrator opens customers", Signed::administrator, HomeTab::customers, ""},
        {"salesperson asks for products", Signed::salesperson, HomeTab::products,
         "Acesso permitido somente a administradores."},
        {"salesperson opens the counter tab", Signed::salesperson, HomeTab::pdv, ""},
        {"nobody signed in", Signed::nobody, HomeTab::pdv, "Faça login para continuar."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Shell shell(row.who, {HomeTab::pdv, HomeTab::products, HomeTab::customers});
        shell.page->show();
        const int before = shell.page->selectedTab();
        shell.page->selectTab(int(row.tab));
        EXPECT_EQ(shell.snackBar(), row.refusal);
        EXPECT_EQ(shell.page->selectedTab(), row.refusal.isEmpty() ? int(row.tab) : before);
    }
}

TEST(HomePageTest, EachVisitBuildsTheScreenAfreshAndAdministrationTabsWaitForTheirOperator)
{
    Shell shell(Signed::administrator, {HomeTab::pdv, HomeTab::products, HomeTab::customers});
    // The first permitted tab is built by the constructor, before any selection is made.
    EXPECT_EQ(shell.built[HomeTab::pdv], 1);

    shell.page->selectTab(int(HomeTab::customers));
    EXPECT_EQ(shell.screenName(), QStringLiteral("screen_4"));
    shell.page->selectTab(int(HomeTab::customers)); // already there: nothing rebuilt
    shell.page->selectTab(int(HomeTab::reports));   // no screen: ignored
    EXPECT_EQ(shell.built[HomeTab::customers], 1);
    EXPECT_EQ(shell.page->selectedTab(), int(HomeTab::customers));

    // The selected tab stays customers while the salesperson sees the counter screen in its place.
    // That is why the administrator's return brings customers back without a new selection.
    shell.bind(Signed::salesperson);
    EXPECT_EQ(shell.screenName(), QStringLiteral("screen_0"));
    EXPECT_EQ(shell.page->selectedTab(), int(HomeTab::customers));
    EXPECT_EQ(shell.sidebarEntries(), QList<int>{0});

    shell.bind(Signed::administrator);
    EXPECT_EQ(shell.screenName(), QStringLiteral("screen_4"));
    EXPECT_EQ(shell.built[HomeTab::customers], 2);
    EXPECT_EQ(shell.built[HomeTab::pdv], 2);

    // The replaced view goes once its transition ends.
    QPointer<QWidget> shown = shell.page->currentScreen();
    shell.page->selectTab(int(HomeTab::products));
    // QPointer turns null when the widget is destroyed. The wait lets events run, since the old
    // view may outlive the call to selectTab().
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }));
}

TEST(HomePageTest, GreetingAndProfileFollowOperatorAndLanguage)
{
    struct Row
    {
        const char *name;
        Signed who;
        const char *language;
        QString welcome;
        QString profile;
        QString productsLabel;
    };
    const Row rows[] = {
        {"administrator", Signed::administrator, "pt", "Bem-vindo, Ana!", "Ana (Administrador)",
         "Produtos"},
        {"salesperson", Signed::salesperson, "es", "Bem-vindo, Bia!", "Bia (Vendedor)",
         "Productos"},
        {"nobody, in English", Signed::nobody, "en", "Welcome back!", "Operator", "Products"},
        {"nobody, in Chinese", Signed::nobody, "zh", "欢迎回来！", "操作员", "产品"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Shell shell(row.who, catalogTabs);
        // The shell starts in pt_BR and the language is set only now, so the texts below must come
        // from a page that was already built.
        shell.locale().setLocale(QLocale(QLatin1String(row.language)));
        const auto *welcome = shell.page->findChild<QLabel *>(QStringLiteral("welcome_text"));
        EXPECT_EQ(welcome->toolTip(), row.welcome);
        EXPECT_EQ(shell.button(QStringLiteral("sidebar_profile_menu_button"))->text(), row.profile);
        EXPECT_EQ(shell.button(QStringLiteral("sidebar_menu_3"))->text(), row.productsLabel);
        EXPECT_EQ(shell.page->findChild<QLabel *>(QStringLiteral("topbar_product_line"))->text(),
                  QStringLiteral("Pellacorda Desktop — PDV (v1.0.0)"));
    }
}

TEST(HomePageTest, TopBarSwitchesThemeAndLanguage)
{
    Shell shell(Signed::administrator, catalogTabs);
    shell.button(QStringLiteral("topbar_theme_toggle_button"))->click();
    EXPECT_EQ(shell.theme().themeMode(), ThemeMode::dark);

    auto *languages =
        shell.page->findChild<QToolButton *>(QStringLiteral("topbar_language_button"));
    ASSERT_NE(languages, nullptr);
    QStringList entries;
    QAction *english = nullptr;
    // The checked language gets a trailing asterisk, so a single list comparison covers the texts,
    // their order and the current choice.
    for (QAction *action : languages->menu()->actions()) {
        entries.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        if (action->data() == QStringLiteral("en"))
            english = action;
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Português *"), QStringLiteral("English"),
                                    QStringLiteral("Español"), QStringLiteral("中文 (Chinese)")}));
    // A QPointer becomes null on deletion, so it can prove that the old screen was replaced and
    // not just relabelled.
    const QPointer<QWidget> screenInPortuguese = shell.page->currentScreen();
    english->trigger();
    // Gives the event loop time to carry out the rebuild and the deletion of the old screen.
    QTest::qWait(10);
    EXPECT_TRUE(screenInPortuguese.isNull()) << "the shown screen is built again in English";
    EXPECT_NE(shell.page->currentScreen(), nullptr);
    EXPECT_EQ(shell.locale().languageCode(), QStringLiteral("en"));
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(shell.button(QStringLiteral("sidebar_menu_4"))->text(), QStringLiteral("Customers"));
    EXPECT_EQ(shell.button(QStringLiteral("logout_button"))->text(),
              QStringLiteral("Logout"));
}

TEST(HomePageTest, SidebarWidensUnderThePointerAndShowsTheLogo)
{
    Shell shell(Signed::administrator, catalogTabs);
    shell.page->show();
    auto *sidebar = shell.page->findChild<HomeSidebar *>();
    auto *logo = shell.page->findChild<QWidget *>(QStringLiteral("sidebar_brand_logo"));
    auto *symbol = shell.page->findChild<QWidget *>(QStringLiteral("sidebar_brand_symbol"));
    EXPECT_EQ(sidebar->width(), HomeSidebar::collapsedWidth);
    EXPECT_TRUE(logo->isHidden());
    EXPECT_FALSE(symbol->isHidden());

    // The event is sent directly so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(sidebar, &enter);
    // The width is waited for instead of read once, since the sidebar may not reach it within the
    // event itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar->width() == HomeSidebar::expandedWidth; }));
    EXPECT_FALSE(logo->isHidden());
    EXPECT_TRUE(symbol->isHidden());
    // Products is the first screen the administrator may open here, so it is marked without a
    // selection.
    EXPECT_EQ(shell.button(QStringLiteral("sidebar_menu_3"))->property("selected"), true);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(sidebar, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar->width() == HomeSidebar::collapsedWidth; }));
    EXPECT_TRUE(logo->isHidden());
}

} // namespace
} // namespace pellacorda
