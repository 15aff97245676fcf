#pragma once

#include "main/home_tab.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace pellacorda {

class AuthProvider;
class CashRegisterProvider;
class HomeSidebar;
class HomeTopBar;
class LocaleProvider;
class OperatorSessionProvider;
class PdvProvider;
class ProviderTree;
class TabSwitcher;
class ThemeProvider;

// The main window's content once an operator is signed in: the sidebar, the top bar and the view
// of the selected tab. A tab exists only when its screen is given; administration tabs show only
// to operators who administer, and nobody administers without an operator session. The sale tab
// opens only while a cash session is open (the cash screen stands in for it meanwhile), and
// nobody leaves the sale while the cart holds items.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    HomePage(ProviderTree &providers,
             const std::vector<HomeTabScreen> &screens,
             QWidget *parent = nullptr);

    // The shell `widget` stands in, or none.
    static HomePage *containing(const QWidget *widget);

    // The sidebar's choice: the cart check for every tab but the sale, the tab's permission (a
    // refusal shows its message and changes nothing), for the sale tab an open cash session
    // (else the offer to open one), then the tab. A tab without a screen is ignored.
    QCoro::Task<> selectTab(int index);
    // Allowed without a point of sale or with an empty cart; otherwise refused, with the warning
    // "Pedido em andamento" unless it is on screen already.
    bool canLeavePdv();

    // Opens the sync panel after the cart check, for an administrator; anyone else is told they
    // may not.
    void requestSync();

    int selectedTab() const { return m_selectedTab; }
    // The tab on screen: the selected one while the operator may see it, else the first they may,
    // and the cash tab in place of the sale while no cash session is open; none when no tab is
    // theirs.
    std::optional<HomeTab> effectiveTab() const;
    // Whether `tab` has a screen and the operator may see it.
    bool offersTab(HomeTab tab) const;
    QWidget *currentScreen() const;

private:
    bool administers() const;
    bool cashSessionMissing() const;
    void followCashSession();
    QCoro::Task<> offerCashOpening();
    QCoro::Task<> openSyncPanel();
    void rebuild();
    // After a registration, the company form once over the shell, for an administrator.
    void checkOnboarding();
    QCoro::Task<> openOnboardingForm();
    void chooseSettings();
    void toggleTheme();
    void retranslate();
    QString operatorLabel() const;
    QString welcomeText() const;

    ProviderTree &m_providers;
    AuthProvider *m_auth;
    OperatorSessionProvider *m_operatorSession;
    ThemeProvider *m_theme;
    LocaleProvider *m_locale;
    CashRegisterProvider *m_cash;
    PdvProvider *m_pdv;
    std::array<ScreenFactory, homeTabCount> m_factories;
    int m_selectedTab = 0;
    std::optional<HomeTab> m_shownTab;
    bool m_cashOpen = false;
    bool m_pdvWarningOpen = false;
    bool m_onboardingOpen = false;
    QString m_language; // of the texts the shown screen was built with
    HomeSidebar *m_sidebar = nullptr;
    HomeTopBar *m_topBar = nullptr;
    TabSwitcher *m_switcher = nullptr;
};

} // namespace pellacorda
