#pragma once

#include "main/home_tab.h"

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace pellacorda {

class HomeSidebar;
class HomeTopBar;
class LocaleProvider;
class OperatorSessionProvider;
class ProviderTree;
class TabSwitcher;
class ThemeProvider;

// The main window's content once an operator is signed in: the sidebar, the top bar and the view
// of the selected tab. A tab exists only when its screen is given; administration tabs show only
// to operators who administer, and nobody administers without an operator session.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    HomePage(ProviderTree &providers,
             const std::vector<HomeTabScreen> &screens,
             QWidget *parent = nullptr);

    // The shell `widget` stands in, or none.
    static HomePage *containing(const QWidget *widget);

    // The sidebar's choice: asks the operator session for the tab's permission (a refusal shows
    // its message and changes nothing), then shows the tab. A tab without a screen is ignored.
    void selectTab(int index);

    // Opens the sync panel for an administrator; anyone else is told they may not.
    void requestSync();

    int selectedTab() const { return m_selectedTab; }
    // The tab on screen: the selected one while the operator may see it, else the first they may;
    // none when no tab is theirs.
    std::optional<HomeTab> effectiveTab() const;
    // Whether `tab` has a screen and the operator may see it.
    bool offersTab(HomeTab tab) const;
    QWidget *currentScreen() const;

private:
    bool administers() const;
    void rebuild();
    void chooseSettings();
    void toggleTheme();
    void retranslate();
    QString operatorLabel() const;
    QString welcomeText() const;

    ProviderTree &m_providers;
    OperatorSessionProvider *m_operatorSession;
    ThemeProvider *m_theme;
    LocaleProvider *m_locale;
    std::array<ScreenFactory, homeTabCount> m_factories;
    int m_selectedTab = 0;
    std::optional<HomeTab> m_shownTab;
    QString m_language; // of the texts the shown screen was built with
    HomeSidebar *m_sidebar = nullptr;
    HomeTopBar *m_topBar = nullptr;
    TabSwitcher *m_switcher = nullptr;
};

} // namespace pellacorda
