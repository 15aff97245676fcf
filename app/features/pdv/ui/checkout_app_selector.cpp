/*
 * Shows the selected delivery app on a button and offers the available ones in a popup menu.
 * setState stores the apps, the selection and whether choosing is allowed; openMenu builds the
 * entries afresh from them on each opening. Triggering an entry just emits appChosen, so the
 * button shows the new app once setState is called with it. showButton keeps the text, mark and
 * checked state in step with the menu.
 */
#include "features/pdv/ui/checkout_app_selector.h"

#include "core/theme/theme_roles.h"
#include "features/pdv/ui/checkout_app_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>

#include <algorithm>

namespace pellacorda {
namespace {

// The menu draws the marks at their own width rather than at the small icon size.
class MarkMenuStyle : public QProxyStyle
{
public:
    // Qt uses this one number for both sides of the icon square, so the box's longer side, 26, is
    // returned to fit the whole mark.
    int pixelMetric(PixelMetric metric,
                    const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return checkoutAppMarkBox.width();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

CheckoutAppSelector::CheckoutAppSelector(QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("checkout_app_row"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Aplicativo do pedido:"), this));
    m_button->setObjectName(QStringLiteral("checkout_app_selector"));
    // Inside a dialog a push button is auto-default, and Enter could open the menu.
    m_button->setAutoDefault(false);
    m_button->setIconSize(checkoutAppMarkBox);
    m_button->setMinimumHeight(40);
    setButtonKind(m_button, ButtonKind::outlined);
    // Checked while the menu is open: the border shows it.
    m_button->setCheckable(true);
    layout->addWidget(m_button, 1);
    m_menu->setObjectName(QStringLiteral("checkout_app_menu"));
    auto *style = new MarkMenuStyle;
    // setStyle does not take ownership, so the menu is made the parent and deletes the style with
    // itself.
    style->setParent(m_menu);
    m_menu->setStyle(style);
    connect(m_button, &QPushButton::clicked, this, &CheckoutAppSelector::openMenu);
    // Covers each way the menu can close: a choice, Escape or a click elsewhere.
    connect(m_menu, &QMenu::aboutToHide, this, [this] { showButton(false); });
    setState({}, std::nullopt, false);
}

// Built-in apps absent from the list are skipped. If only b is built in, [a, b] becomes [b, a].
QList<CheckoutApp> CheckoutAppSelector::ordered(const QList<CheckoutApp> &apps)
{
    QList<CheckoutApp> menu;
    for (const CheckoutApp &builtIn : builtInCheckoutApps())
        for (const CheckoutApp &app : apps)
            if (app.id == builtIn.id)
                menu.append(app);
    // Relies on isBuiltInCheckoutApp agreeing with builtInCheckoutApps; otherwise an app would
    // appear twice or vanish.
    for (const CheckoutApp &app : apps)
        if (!isBuiltInCheckoutApp(app.id))
            menu.append(app);
    return menu;
}

std::optional<CheckoutApp> CheckoutAppSelector::preferred(const QList<CheckoutApp> &apps)
{
    const auto ifood = std::find_if(apps.cbegin(), apps.cend(), [](const CheckoutApp &app) {
        return app.id == QStringLiteral("ifood");
    });
    if (ifood != apps.cend())
        return *ifood;
    if (!apps.isEmpty())
        return apps.first();
    return std::nullopt;
}

void CheckoutAppSelector::setState(const QList<CheckoutApp> &apps,
                                   const std::optional<CheckoutApp> &selected,
                                   bool selectable)
{
    m_apps = apps;
    m_selected = selected;
    m_selectable = selectable;
    m_button->setEnabled(selectable && !apps.isEmpty());
    // Passing the menu's present state keeps the arrow right when an update arrives while it is
    // open. Entries already on display stay as they were until the next opening.
    showButton(m_menu->isVisible());
}

void CheckoutAppSelector::showButton(bool menuOpen)
{
    const QString arrow = menuOpen ? QStringLiteral("  ▴") : QStringLiteral("  ▾");
    m_button->setText((m_selected ? m_selected->name : QStringLiteral("Selecione")) + arrow);
    m_button->setIcon(m_selected ? checkoutAppMark(m_selected->id) : QIcon());
    // A click toggles a checkable button by itself, so the checked state is set explicitly here to
    // follow the menu.
    m_button->setChecked(menuOpen);
}

void CheckoutAppSelector::openMenu()
{
    if (m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    // Deletes the old entries, which the menu owns, and their connections with them.
    m_menu->clear();
    m_menu->setFixedWidth(m_button->width());
    QAction *chosen = nullptr;
    for (const CheckoutApp &app : ordered(m_apps)) {
        const bool isChosen = m_selected && m_selected->id == app.id;
        // Room for the check, the mark and the margins; the rest holds the name.
        const int room = std::max(40, m_button->width() - 90);
        // A button 300 wide leaves 210 pixels for the name; at 130 or less the floor of 40
        // applies. The check is added after eliding, so it is never cut off.
        QAction *entry =
            m_menu->addAction(checkoutAppMark(app.id),
                              (isChosen ? QStringLiteral("✓ ") : QString()) +
                                  m_menu->fontMetrics().elidedText(app.name, Qt::ElideRight, room));
        entry->setObjectName(QStringLiteral("checkout_app_option_") + app.id);
        entry->setEnabled(m_selectable);
        if (isChosen) {
            QFont bold = entry->font();
            bold.setBold(true);
            entry->setFont(bold);
            chosen = entry;
        }
        // The app is captured by value, because setState may replace m_apps while the menu is
        // open.
        connect(entry, &QAction::triggered, this, [this, app] { emit appChosen(app); });
    }
    showButton(true);
    // popup returns at once, unlike exec, so the closing is handled through aboutToHide.
    m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
    // The chosen app starts tinted, and the arrows move on from it.
    if (chosen)
        m_menu->setActiveAction(chosen);
}

} // namespace pellacorda
