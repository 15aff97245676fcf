#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;

namespace pellacorda {

class CatalogProvider;
class TouchCatalogController;

// The picture a category tab shows, chosen from words in its name.
enum class CategoryIcon { drink, bakery, meal, leaf, egg, cleaning, iceCream, food, generic };
CategoryIcon categoryIconFor(const QString &name);

// The tab row of the touch catalog: "Todos", "Favoritos" and one tab per visible category but
// Geral, scrolled by two arrows, with the view's own button at the end.
class TouchCategoryBar : public QWidget
{
    Q_OBJECT
public:
    TouchCategoryBar(TouchCatalogController &controller,
                     CatalogProvider &catalog,
                     QWidget *trailing,
                     QWidget *parent = nullptr);

    // Draws the tabs again from the controller and the catalog state.
    void refresh();
    // The tab texts in order, the highlighted one in brackets.
    QStringList tabTexts() const;

private:
    // What the tabs show.
    struct Shown
    {
        QStringList categories; // but Geral
        bool allChecked = false;
        bool favoritesChecked = false;
        std::optional<QString> checkedCategory;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    void scrollBy(int distance);
    QToolButton *addTab(const QString &icon, const QString &name);

    TouchCatalogController &m_controller;
    CatalogProvider &m_catalog;
    QScrollArea *m_strip;
    QWidget *m_tabs;
    QHBoxLayout *m_tabLayout;
    QPropertyAnimation *m_scroll;
    std::optional<Shown> m_shown;
};

} // namespace pellacorda
