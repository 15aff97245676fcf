/*
 * Assembles the sale screen from a catalog view and a cart, joined by callbacks rather than by
 * direct knowledge of each other. The tab's factory gathers the parts from the tree and the
 * services, and buildPdvScreen connects them: catalog picks go to the cart's PdvProvider, and the
 * cart asks the catalog's photo cache for pictures.
 */
#include "main/modules/pdv_tab.h"

#include "core/localization/locale_provider.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/domain/product_favorites_store.h"
#include "features/catalog/ui/catalog_view.h"
#include "features/catalog/ui/product_photo_cache.h"
#include "features/nfce/ui/nfce_settings_dialog.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/ui/pdv_screen.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/sync/application/sync_provider.h"
#include "main/app_services.h"
#include "main/modules/sync_module.h"

#include <QPointer>

namespace pellacorda {
namespace {

// Every mode other than supermarket gets the touch presentation.
CatalogPresentation presentationOf(PdvMode mode)
{
    return mode == PdvMode::supermarket ? CatalogPresentation::supermarket
                                        : CatalogPresentation::touch;
}

// The checkout with the cloud session and the way into the NFC-e settings.
CheckoutServices checkoutServices(ProviderTree &tree)
{
    CheckoutServices services = CheckoutServices::fromTree(tree);
    const SyncProvider *sync = tree.find<SyncProvider>();
    services.sync = sync;
    // The configuration is read when the checkout asks, not when the screen is built, so a later
    // change of session is seen. Without a sync provider there is no connection.
    services.cloudSession = [sync]() -> std::optional<CloudConnection> {
        return sync ? std::optional(toCloudConnection(sync->config())) : std::nullopt;
    };
    services.openNfceSettings = [&tree](QWidget *parent) {
        return NfceSettingsDialog::show(NfceSettingsServices::fromTree(tree), parent);
    };
    return services;
}

} // namespace

PdvScreen *buildPdvScreen(PdvScreenParts parts)
{
    // The pick handler keeps this reference, so the provider must outlive the catalog view.
    PdvProvider &pdv = parts.cart.checkout().pdv;
    auto *catalog = new CatalogView(parts.catalog, parts.favorites, parts.photos,
                                    [&pdv](const Product &product) { pdv.addItem(product); });
    // The catalog view is the cache's parent and deletes it. Both get the same identity, so
    // favourites and photos belong to one account.
    auto *photos = new ProductPhotoCache(parts.photos, catalog);
    if (parts.identity) {
        catalog->setIdentity(*parts.identity);
        photos->setIdentity(*parts.identity);
    }
    // The guarded pointer turns null when the catalog takes the cache down with it; the cart then
    // gets an empty pixmap instead of reaching a deleted object.
    const QPointer<ProductPhotoCache> cache(photos);
    parts.cart.photos = [cache](const QString &productId, const QSize &size) {
        return cache ? cache->photoFor(productId, size) : QPixmap();
    };
    // The cart is moved only here, after its photo callback has been set.
    return new PdvScreen(
        {.view = catalog,
         .present = [catalog](PdvMode mode) { catalog->setPresentation(presentationOf(mode)); },
         .focusSearch = [catalog] { catalog->focusSearch(); },
         .takeTyping = [catalog](QKeyEvent *event) { return catalog->forwardToSearch(event); }},
        std::move(parts.cart), parts.settings);
}

// The account is read inside the factory, so each new view reflects who is signed in at that
// moment. Required parts use read, while those the screen can do without use find and may be null.
HomeTabScreen pdvTab(ProviderTree &tree, AppServices &services)
{
    return {HomeTab::pdv, [&tree, &services]() -> QWidget * {
                std::optional<CatalogAccountIdentity> identity;
                if (tree.read<AuthProvider>().user())
                    identity = signedInCatalogIdentity(tree, services.sync.provider);
                return buildPdvScreen(
                    {.catalog = tree.read<CatalogProvider>(),
                     .favorites = tree.read<ProductFavoritesStore>(),
                     .photos = &services.productPhotos,
                     .identity = identity,
                     .settings = tree.find<PdvSettingsProvider>(),
                     .cart = {.checkout = [&tree] { return checkoutServices(tree); },
                              .sync = tree.find<SyncProvider>(),
                              .locale = tree.find<LocaleProvider>()}});
            }};
}

} // namespace pellacorda
