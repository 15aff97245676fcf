/*
 * Lays out a column of tool buttons that rests at 80 pixels and opens to 240 under the mouse
 * pointer, and reports clicks as signals without switching tabs itself. The constructor creates
 * the buttons and menu actions once; the setters afterwards only change their text, visibility or
 * selected mark. Hover events go through setExpanded, which starts the width animation, and each
 * animated value reaches applyWidth, which also decides between labels and bare icons. Tab buttons
 * are stored by tab number, while their place on screen comes from a separate list.
 */
#include "main/home_sidebar.h"

#include "core/localization/app_localizations.h"
#include "core/theme/brand_colors.h"
#include "core/theme/pellacorda_logo.h"
#include "core/theme/pellacorda_symbol.h"
#include "core/widgets/app_icon.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pellacorda {
namespace {

// Labels, the logo and the profile name need this much room.
constexpr int labelWidth = 110;

// Entries of the menu, top to bottom.
const QList<HomeTab> sidebarOrder = {
    HomeTab::dashboard, HomeTab::pdv,       HomeTab::salesHistory, HomeTab::cashRegister,
    HomeTab::products,  HomeTab::customers, HomeTab::reports};

// The four colours fill %1 to %4 in that order. Entries have a transparent 4 pixel left border
// even when unselected, so selecting one only colours the border and does not push its icon and
// text sideways.
QString sidebarStyleSheet()
{
    return QStringLiteral(
               "QFrame#home_sidebar { background: %1; }"
               "QToolButton { color: white; background: transparent; border: none;"
               " border-left: 4px solid transparent; border-radius: 0; padding: 10px 12px;"
               " text-align: left; font-weight: normal; }"
               "QToolButton:hover { background: rgba(255, 255, 255, 0.08); }"
               "QToolButton[selected=\"true\"] { background: %2; border-left-color: %3;"
               " font-weight: bold; }"
               "QToolButton::menu-indicator { image: none; }"
               "QToolButton#sidebar_profile_menu_button { border-top: 1px solid"
               " rgba(255, 255, 255, 0.15); padding: 10px 8px; font-size: 12px; }"
               "QFrame#sidebar_divider { background: rgba(255, 255, 255, 0.15); }"
               "QToolButton#logout_button { color: %4; }")
        .arg(BrandColors::primaryBlue.name(), BrandColors::secondaryBlue.name(),
             BrandColors::accentYellow.name(), BrandColors::dangerRed.name());
}

// Restyles the entry when its selection changes: the style sheet keys on the property.
void markSelected(QWidget *entry, bool selected)
{
    // A property that was never set reads as false, so marking a new entry unselected ends here
    // without a restyle.
    if (entry->property("selected").toBool() == selected)
        return;
    entry->setProperty("selected", selected);
    // Qt does not re-evaluate property selectors when a dynamic property changes. Without this
    // unpolish and polish pair the entry would keep its old look.
    entry->style()->unpolish(entry);
    entry->style()->polish(entry);
}

} // namespace

// The three calls at the end dereference the buttons, actions, logo and symbol, so they must stay
// after all of those are created.
HomeSidebar::HomeSidebar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("home_sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setStyleSheet(sidebarStyleSheet());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 8);
    layout->setSpacing(2);

    auto *brand = new QHBoxLayout;
    brand->setContentsMargins(0, 0, 0, 16);
    // Logo and symbol share one centred row between two stretches; applyWidth shows one and hides
    // the other, so the brand stays centred at either width.
    m_logo = new PellacordaLogo(48, PellacordaBrandVariant::onDarkBlue);
    m_logo->setObjectName(QStringLiteral("sidebar_brand_logo"));
    m_symbol = new PellacordaSymbol(32, PellacordaBrandVariant::monochromeNegative);
    m_symbol->setObjectName(QStringLiteral("sidebar_brand_symbol"));
    brand->addStretch();
    brand->addWidget(m_logo);
    brand->addWidget(m_symbol);
    brand->addStretch();
    layout->addLayout(brand);

    // Buttons are created in tab-number order, so the index in m_entries equals the tab's number,
    // which the loops in setEntries and setLabels rely on. The settings tab gets a button too,
    // though it is never laid out or shown.
    for (int tab = 0; tab < homeTabCount; ++tab) {
        QToolButton *entry =
            entryButton(QStringLiteral("sidebar_menu_%1").arg(tab), sidebarIcon(HomeTab(tab)));
        connect(entry, &QToolButton::clicked, this,
                [this, tab] { Q_EMIT tabChosen(HomeTab(tab)); });
        m_entries.append(entry);
    }
    // Position comes from the list, not from the number: dashboard is tab 7 but comes first,
    // through m_entries[7]. A tab left out of the list has no place in the layout.
    for (HomeTab tab : sidebarOrder)
        layout->addWidget(m_entries[int(tab)]);

    // The divider sets the actions apart from the entries.
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("sidebar_divider"));
    divider->setFixedHeight(1);
    layout->addSpacing(8);
    layout->addWidget(divider);
    layout->addSpacing(8);
    m_salespersons =
        entryButton(QStringLiteral("salespersons_sidebar_button"), QStringLiteral("salespersons"));
    connect(m_salespersons, &QToolButton::clicked, this,
            [this] { Q_EMIT salespersonsChosen(false); });
    layout->addWidget(m_salespersons);
    m_settings = entryButton(QStringLiteral("settings_sidebar_button"), QStringLiteral("settings"));
    connect(m_settings, &QToolButton::clicked, this, &HomeSidebar::settingsChosen);
    layout->addWidget(m_settings);
    m_logout = entryButton(QStringLiteral("logout_button"), QStringLiteral("logout"),
                           BrandColors::dangerRed);
    connect(m_logout, &QToolButton::clicked, this, &HomeSidebar::logoutChosen);
    layout->addWidget(m_logout);
    // The stretch takes the spare height and so holds the profile button at the bottom edge.
    layout->addStretch();

    m_profile =
        entryButton(QStringLiteral("sidebar_profile_menu_button"), QStringLiteral("account"));
    m_profile->setToolTip(QStringLiteral("Opções da Conta e Sistema"));
    // Pressing the button opens the menu directly, so no clicked handler is connected; the actions
    // carry the signals.
    m_profile->setPopupMode(QToolButton::InstantPopup);
    m_profileMenu = new QMenu(m_profile);
    m_profileSalespersons = m_profileMenu->addAction(QStringLiteral("Vendedores da Filial"));
    m_profileSalespersons->setObjectName(QStringLiteral("profile_salespersons_action"));
    connect(m_profileSalespersons, &QAction::triggered, this,
            [this] { Q_EMIT salespersonsChosen(true); });
    m_profileSettings = m_profileMenu->addAction(QStringLiteral("Configurações e Impressora"));
    connect(m_profileSettings, &QAction::triggered, this, &HomeSidebar::settingsChosen);
    m_profileSyncPanel = m_profileMenu->addAction(QStringLiteral("Painel de Sincronização"));
    m_profileSyncPanel->setObjectName(QStringLiteral("profile_sync_panel_action"));
    connect(m_profileSyncPanel, &QAction::triggered, this, &HomeSidebar::syncPanelChosen);
    m_profileTheme = m_profileMenu->addAction(QStringLiteral("Alternar Tema"));
    connect(m_profileTheme, &QAction::triggered, this, &HomeSidebar::themeToggleChosen);
    m_profileMenu->addSeparator();
    m_profileLogout =
        m_profileMenu->addAction(appIcon(QStringLiteral("logout"), BrandColors::dangerRed),
                                 QStringLiteral("Sair do Sistema"));
    m_profileLogout->setObjectName(QStringLiteral("profile_logout_action"));
    connect(m_profileLogout, &QAction::triggered, this, &HomeSidebar::logoutChosen);
    m_profile->setMenu(m_profileMenu);
    layout->addWidget(m_profile);

    m_resize = new QVariantAnimation(this);
    m_resize->setDuration(resizeMs);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyWidth(value.toInt()); });
    // The animation has not run yet, so the resting width and icon-only style are applied by hand.
    // The next two calls hide the tab entries and both ways into the settings until the owner asks
    // for them.
    applyWidth(collapsedWidth);
    setEntries({}, std::nullopt);
    setSettingsShown(false);
}

// The colour tints only the icon; text colour comes from the style sheet. The sidebar owns the
// button, but the caller still has to place it in the layout and connect it.
QToolButton *
HomeSidebar::entryButton(const QString &name, const QString &icon, const QColor &colour)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(appIcon(icon, colour));
    button->setIconSize(QSize(24, 24));
    // Expanding makes the button fill the column, so the hover and selection backgrounds span its
    // whole width.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Only membership in the list counts, not its order. With pdv and settings offered and settings
// selected, button 0 shows, button 6 stays hidden, and the separate settings action is drawn as
// selected.
void HomeSidebar::setEntries(const QList<HomeTab> &tabs, std::optional<HomeTab> selected)
{
    for (int tab = 0; tab < homeTabCount; ++tab) {
        QToolButton *entry = m_entries[tab];
        entry->setVisible(tabs.contains(HomeTab(tab)) && HomeTab(tab) != HomeTab::settings);
        // An empty optional equals no tab, so passing none clears every mark.
        markSelected(entry, selected == HomeTab(tab));
    }
    markSelected(m_settings, selected == HomeTab::settings);
}

// Each label is repeated as the tooltip, because the collapsed column shows icons alone. The
// profile button is not touched here; its text comes from setProfileLabel.
void HomeSidebar::setLabels(const AppLocalizations *texts)
{
    for (int tab = 0; tab < homeTabCount; ++tab) {
        m_entries[tab]->setText(sidebarLabel(HomeTab(tab), texts));
        m_entries[tab]->setToolTip(m_entries[tab]->text());
    }
    m_salespersons->setText(QStringLiteral("Vendedores"));
    m_salespersons->setToolTip(m_salespersons->text());
    m_settings->setText(QStringLiteral("Configurações"));
    m_settings->setToolTip(m_settings->text());
    m_logout->setText(AppLocalizations::textOrFallback(texts, QStringLiteral("home_logout")));
    m_logout->setToolTip(m_logout->text());
}

// The sidebar action and the menu action change together, so the two ways in never disagree.
void HomeSidebar::setSettingsShown(bool shown)
{
    m_settings->setVisible(shown);
    m_profileSettings->setVisible(shown);
}

void HomeSidebar::setSalespersonsShown(bool shown)
{
    m_salespersons->setVisible(shown);
    m_profileSalespersons->setVisible(shown);
}

void HomeSidebar::setSyncPanelShown(bool shown)
{
    m_profileSyncPanel->setVisible(shown);
}

void HomeSidebar::setProfileLabel(const QString &label)
{
    m_profile->setText(label);
}

// A repeated request returns early and leaves a running animation alone. The flag changes before
// the animation starts, because applyWidth reads it at each step.
void HomeSidebar::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_resize->stop();
    // Starting from the present width lets a reversal continue smoothly: if the pointer leaves at
    // 150 pixels, the column shrinks from 150 to 80 instead of jumping to 240 first.
    m_resize->setStartValue(width());
    m_resize->setEndValue(expanded ? expandedWidth : collapsedWidth);
    m_resize->start();
}

// While opening, 109 pixels still gives icons and 110 gives labels. While closing, the flag is
// already false, so labels vanish at the first step rather than being squeezed.
void HomeSidebar::applyWidth(int width)
{
    setFixedWidth(width);
    const bool labels = m_expanded && width >= labelWidth;
    m_logo->setVisible(labels);
    m_symbol->setVisible(!labels);
    // This is a copy, so adding the four extra buttons leaves m_entries with tab buttons only.
    QList<QToolButton *> buttons = m_entries;
    buttons << m_salespersons << m_settings << m_logout << m_profile;
    for (QToolButton *button : buttons)
        button->setToolButtonStyle(labels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void HomeSidebar::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    setExpanded(true);
}

// Qt sends no leave event to a parent when the pointer moves onto its child, so crossing the
// buttons keeps the column open.
void HomeSidebar::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    setExpanded(false);
}

} // namespace pellacorda
