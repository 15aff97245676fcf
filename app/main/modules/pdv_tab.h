#pragma once

#include "features/catalog/domain/catalog_account_identity.h"
#include "features/pdv/ui/cart_view.h"
#include "main/home_tab.h"

#include <optional>

namespace pellacorda {

class CatalogProvider;
class PdvScreen;
class PdvSettingsProvider;
class ProductFavoritesStore;
class ProductPhotoStore;
class ProviderTree;
struct AppServices;

// What the sale screen is made of. The cart's point of sale receives the catalog's picks.
struct PdvScreenParts
{
    CatalogProvider &catalog;
    ProductFavoritesStore &favorites;
    ProductPhotoStore *photos = nullptr;
    // Whose favourites and photos show; none before anybody signed in.
    std::optional<CatalogAccountIdentity> identity{};
    PdvSettingsProvider *settings = nullptr;
    CartServices cart{};
};

PdvScreen *buildPdvScreen(PdvScreenParts parts);

// The sale tab: the catalog of the signed-in account beside the cart, in this computer's PDV mode.
HomeTabScreen pdvTab(ProviderTree &tree, AppServices &services);

} // namespace pellacorda
