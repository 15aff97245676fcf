#pragma once

#include "core/utils/change_notifier.h"

#include <QString>

#include <optional>

namespace pellacorda {

enum class TouchCatalogPanel { products, favorites };

// Which tab of the touch catalog is chosen. `selectionCount` grows with every explicit choice,
// so the catalog view reloads on a choice but not when typing only brings the products back.
class TouchCatalogController : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    TouchCatalogPanel panel() const { return m_panel; }
    const std::optional<QString> &category() const { return m_category; }
    int selectionCount() const { return m_selectionCount; }

    void selectCategory(std::optional<QString> category);
    void selectFavorites();
    void showProductsForSearch();

private:
    TouchCatalogPanel m_panel = TouchCatalogPanel::products;
    std::optional<QString> m_category;
    int m_selectionCount = 0;
};

} // namespace pellacorda
