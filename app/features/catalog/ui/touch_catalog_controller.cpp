/*
 * Holds the chosen tab and notifies last in each change, so listeners read finished state.
 */
#include "features/catalog/ui/touch_catalog_controller.h"

namespace pellacorda {

void TouchCatalogController::selectCategory(std::optional<QString> category)
{
    m_category = std::move(category);
    m_panel = TouchCatalogPanel::products;
    ++m_selectionCount;
    notifyListeners();
}

// The category is left as it was.
void TouchCatalogController::selectFavorites()
{
    m_panel = TouchCatalogPanel::favorites;
    ++m_selectionCount;
    notifyListeners();
}

// Keeps both category and count, and stays silent when the products are already shown.
void TouchCatalogController::showProductsForSearch()
{
    if (m_panel == TouchCatalogPanel::products)
        return;
    m_panel = TouchCatalogPanel::products;
    notifyListeners();
}

} // namespace pellacorda
