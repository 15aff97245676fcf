/*
 * Maps each tab to its label and to the name of its icon through two switches, keeping no state.
 */
#include "main/home_tab.h"

#include "core/localization/app_localizations.h"

namespace pellacorda {

// Five tabs look their label up by key in the given texts; reports, settings and dashboard have
// fixed labels that ignore them.
QString sidebarLabel(HomeTab tab, const AppLocalizations *texts)
{
    const auto localized = [texts](const char *key) {
        return AppLocalizations::textOrFallback(texts, QLatin1String(key));
    };
    switch (tab) {
    case HomeTab::pdv:
        return localized("home_tab_pdv");
    case HomeTab::salesHistory:
        return localized("home_tab_sales");
    case HomeTab::cashRegister:
        return localized("home_tab_cash_register");
    case HomeTab::products:
        return localized("home_tab_products");
    case HomeTab::customers:
        return localized("home_tab_customers");
    case HomeTab::reports:
        return QStringLiteral("Relatórios");
    case HomeTab::settings:
        return QStringLiteral("Configurações");
    case HomeTab::dashboard:
        return QStringLiteral("Dashboard");
    }
    // Reached only when a number outside 0 to 7 was cast to HomeTab; the label is then empty.
    return QString();
}

// The result is a name, not an icon: the sidebar hands it to appIcon, which draws it in the wanted
// colour.
QString sidebarIcon(HomeTab tab)
{
    switch (tab) {
    case HomeTab::pdv:
        return QStringLiteral("point_of_sale");
    case HomeTab::salesHistory:
        return QStringLiteral("sales");
    case HomeTab::cashRegister:
        return QStringLiteral("cash_register");
    case HomeTab::products:
        return QStringLiteral("products");
    case HomeTab::customers:
        return QStringLiteral("customers");
    case HomeTab::reports:
        return QStringLiteral("reports");
    case HomeTab::settings:
        return QStringLiteral("settings");
    case HomeTab::dashboard:
        return QStringLiteral("dashboard");
    }
    return QString();
}

} // namespace pellacorda
