#pragma once

#include "features/auth/domain/operator_identity.h"

#include <QString>

#include <functional>

class QWidget;

namespace pellacorda {

class AppLocalizations;

// The tabs of the home shell, by their fixed numbers.
enum class HomeTab {
    pdv = 0,
    salesHistory = 1,
    cashRegister = 2,
    products = 3,
    customers = 4,
    reports = 5,
    settings = 6,
    dashboard = 7,
};
inline constexpr int homeTabCount = 8;

// Builds a fresh view of a tab each time the tab comes on screen.
using ScreenFactory = std::function<QWidget *()>;

struct HomeTabScreen
{
    HomeTab tab;
    ScreenFactory create;
};

// Tabs 0 to 2 are the counter's work; the others exist only for operators who administer.
inline bool isAdministrationTab(HomeTab tab)
{
    return int(tab) >= int(HomeTab::products);
}
inline OperatorPermission permissionOf(HomeTab tab)
{
    return isAdministrationTab(tab) ? OperatorPermission::administration
                                    : OperatorPermission::operate;
}

// The sidebar entry's label in the active language (Portuguese without one).
QString sidebarLabel(HomeTab tab, const AppLocalizations *texts);
QString sidebarIcon(HomeTab tab);

} // namespace pellacorda
