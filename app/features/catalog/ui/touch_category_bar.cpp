/*
 * Builds a scrolling row of tabs from two sources: the controller says which panel is chosen, the
 * catalog gives the categories, the selected one and the search text. A click on a tab only calls
 * the controller; the bar connects to neither object's changes, so its owner has to call refresh()
 * after one. refresh() condenses both sources into a Shown value and rebuilds the tabs when it
 * differs from the last one. Both objects are held by reference and must outlive the bar.
 */
#include "features/catalog/ui/touch_category_bar.h"

#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/ui/touch_catalog_controller.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace pellacorda {
namespace {

// Leaving out a default label lets the compiler point out a CategoryIcon added later but not
// handled; generic leaves the switch for the final symbol.
QString iconText(CategoryIcon icon)
{
    switch (icon) {
    case CategoryIcon::drink:
        return QStringLiteral("☕");
    case CategoryIcon::bakery:
        return QStringLiteral("◒");
    case CategoryIcon::meal:
        return QStringLiteral("◍");
    case CategoryIcon::leaf:
        return QStringLiteral("❦");
    case CategoryIcon::egg:
        return QStringLiteral("⬮");
    case CategoryIcon::cleaning:
        return QStringLiteral("✧");
    case CategoryIcon::iceCream:
        return QStringLiteral("❄");
    case CategoryIcon::food:
        return QStringLiteral("⚘");
    case CategoryIcon::generic:
        break;
    }
    return QStringLiteral("◈");
}

// Ignores case and outer spaces, so " GERAL " is kept out of the tabs as well.
bool isGeneral(const QString &name)
{
    return name.trimmed().toLower() == QLatin1String("geral");
}

} // namespace

// Looks for word fragments anywhere in the lowercased name, and the first rule that matches wins,
// so the order of the rules matters: "Sorvete de frutas" hits "frut" and gets leaf before the
// "sorvet" rule is reached. A name that matches nothing gets generic.
CategoryIcon categoryIconFor(const QString &name)
{
    struct Rule
    {
        std::initializer_list<const char *> patterns;
        CategoryIcon icon;
    };
    // Lowercasing keeps accents, so fragments that may be typed either way are listed in both
    // spellings, such as "pao" and "pão".
    static const Rule rules[] = {
        {{"bebid", "suco", "refriger", "agua", "água"}, CategoryIcon::drink},
        {{"padar", "pao", "pão", "bolo", "panific"}, CategoryIcon::bakery},
        {{"carne", "acou", "açou", "frango", "peixe"}, CategoryIcon::meal},
        {{"horti", "frut", "verd", "legum"}, CategoryIcon::leaf},
        {{"latic", "leite", "queij"}, CategoryIcon::egg},
        {{"limp", "higien"}, CategoryIcon::cleaning},
        {{"doce", "choc", "bomb", "sorvet"}, CategoryIcon::iceCream},
        {{"aliment", "merce", "cereal"}, CategoryIcon::food},
    };
    const QString lower = name.toLower();
    for (const Rule &rule : rules) {
        for (const char *pattern : rule.patterns) {
            // The accented fragments are UTF-8 bytes and would not match if read as Latin-1.
            if (lower.contains(QString::fromUtf8(pattern)))
                return rule.icon;
        }
    }
    return CategoryIcon::generic;
}

TouchCategoryBar::TouchCategoryBar(TouchCatalogController &controller,
                                   CatalogProvider &catalog,
                                   QWidget *trailing,
                                   QWidget *parent)
    : QWidget(parent), m_controller(controller), m_catalog(catalog)
{
    setObjectName(QStringLiteral("touch_category_bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto arrow = [this](const QString &text, const QString &tooltip, int distance) {
        auto *button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tooltip);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, distance] { scrollBy(distance); });
        return button;
    };
    row->addWidget(arrow(QStringLiteral("‹"), QStringLiteral("Categorias anteriores"), -240));
    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_strip->horizontalScrollBar()->setObjectName(QStringLiteral("touch_category_scrollbar"));
    m_tabs = new QWidget(m_strip);
    m_tabLayout = new QHBoxLayout(m_tabs);
    m_tabLayout->setContentsMargins(0, 2, 0, 2);
    m_tabLayout->setSpacing(6);
    // The layout is already on m_tabs here; QScrollArea needs that to size and show its content
    // properly.
    m_strip->setWidget(m_tabs);
    // The scroll bar is always on and takes its room from inside the strip, so its height is added
    // to that of the tabs.
    m_strip->setFixedHeight(QToolButton().sizeHint().height() + 26 +
                            m_strip->horizontalScrollBar()->sizeHint().height());
    row->addWidget(m_strip, 1);
    row->addWidget(arrow(QStringLiteral("›"), QStringLiteral("Próximas categorias"), 240));
    // Adding the widget to the row makes this bar its parent; null leaves the row ending with the
    // arrow.
    if (trailing)
        row->addWidget(trailing);
    m_scroll = new QPropertyAnimation(m_strip->horizontalScrollBar(), "value", this);
    m_scroll->setDuration(220);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    // Comes last because refresh() fills m_tabLayout.
    refresh();
}

void TouchCategoryBar::scrollBy(int distance)
{
    QScrollBar *bar = m_strip->horizontalScrollBar();
    if (!m_strip->isVisible())
        return; // nothing to scroll before the strip is laid out
    // Stopping first and starting from the current value lets a click during a glide carry on from
    // where the strip is. The target is kept in range: at 400 of 0 to 500, a step of 240 ends at
    // 500, not 640.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(qBound(bar->minimum(), bar->value() + distance, bar->maximum()));
    m_scroll->start();
}

QToolButton *TouchCategoryBar::addTab(const QString &icon, const QString &name)
{
    auto *tab = new QToolButton(m_tabs);
    // The two spaces are also the separator by which tabTexts() cuts the icon off again; change
    // both together.
    tab->setText(icon + QStringLiteral("  ") + name);
    tab->setCheckable(true);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setStyleSheet(QStringLiteral(
        "QToolButton { padding: 6px 14px; border: 1px solid palette(mid); border-radius: 16px; }"
        "QToolButton:checked { background: palette(highlight); color: white; font-weight: bold;"
        " border-color: palette(highlight); }"));
    m_tabLayout->addWidget(tab);
    // After the first build the parent may already be visible, and a child added then stays hidden
    // until it is shown.
    tab->show();
    return tab;
}

void TouchCategoryBar::refresh()
{
    const bool queryActive = !m_catalog.searchQuery().trimmed().isEmpty();
    const bool onProducts = m_controller.panel() == TouchCatalogPanel::products;
    Shown shown{.categories = {},
                .allChecked = onProducts && (!m_catalog.selectedCategory() || queryActive),
                .favoritesChecked = !onProducts && !queryActive,
                .checkedCategory =
                    onProducts && !queryActive ? m_catalog.selectedCategory() : std::nullopt};
    for (const QString &name : m_catalog.categories()) {
        if (!isGeneral(name))
            shown.categories.append(name);
    }
    // Every keystroke in the search refreshes the panel; the tabs are made again only when what
    // they show changed.
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Later, not now: the control that asked for this may still be inside its own signal.
    while (QLayoutItem *item = m_tabLayout->takeAt(0)) {
        if (QWidget *control = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old tabs would stay
            // visible beside the new ones.
            control->hide();
            control->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    QToolButton *all = addTab(QStringLiteral("▦"), QStringLiteral("Todos"));
    all->setChecked(shown.allChecked);
    connect(all, &QToolButton::clicked, this,
            [this] { m_controller.selectCategory(std::nullopt); });
    QToolButton *favorites = addTab(QStringLiteral("☆"), QStringLiteral("Favoritos"));
    favorites->setChecked(shown.favoritesChecked);
    connect(favorites, &QToolButton::clicked, this, [this] { m_controller.selectFavorites(); });
    for (const QString &name : shown.categories) {
        QToolButton *tab = addTab(iconText(categoryIconFor(name)), name);
        tab->setChecked(shown.checkedCategory == name);
        // The name is captured by value, as the list it comes from is gone when the click arrives.
        connect(tab, &QToolButton::clicked, this,
                [this, name] { m_controller.selectCategory(name); });
    }
    // Pushes the tabs to the left; it is the item without a widget that tabTexts() skips.
    m_tabLayout->addStretch(1);
}

QStringList TouchCategoryBar::tabTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_tabLayout->count(); ++i) {
        auto *tab = qobject_cast<QToolButton *>(m_tabLayout->itemAt(i)->widget());
        if (!tab)
            continue;
        // Takes everything after the first separator, so a category name with two spaces inside
        // stays whole.
        const QString name = tab->text().section(QStringLiteral("  "), 1);
        texts.append(tab->isChecked() ? u'[' + name + u']' : name);
    }
    return texts;
}

} // namespace pellacorda
