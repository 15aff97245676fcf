#include "main/modules/pdv_tab.h"

#include "core/localization/locale_provider.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/domain/catalog_account_identity.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/ui/catalog_view.h"
#include "features/catalog/ui/product_photo_cache.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/ui/pdv_screen.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/sync/application/sync_provider.h"
#include "main/app_services.h"

#include <QPointer>

namespace pellacorda {
namespace {

CatalogPresentation presentationOf(PdvMode mode)
{
    return mode == PdvMode::supermarket ? CatalogPresentation::supermarket
                                        : CatalogPresentation::touch;
}

} // namespace

HomeTabScreen pdvTab(ProviderTree &tree, AppServices &services)
{
    return {
        HomeTab::pdv, [&tree, &services]() -> QWidget * {
            PdvProvider &pdv = tree.read<PdvProvider>();
            auto *catalog = new CatalogView(
                tree.read<CatalogProvider>(), tree.read<ProductFavoritesStore>(),
                &services.productPhotos, [&pdv](const Product &product) { pdv.addItem(product); });
            auto *photos = new ProductPhotoCache(&services.productPhotos, catalog);
            if (const std::optional<User> &user = tree.read<AuthProvider>().user()) {
                // The branch joins the identity once the sync names it.
                const CatalogAccountIdentity identity =
                    catalogAccountIdentity(user->userId, user->userEmail, {}, {});
                catalog->setIdentity(identity);
                photos->setIdentity(identity);
            }
            const QPointer<ProductPhotoCache> cache(photos);
            auto *screen = new PdvScreen(
                {.view = catalog,
                 .present =
                     [catalog](PdvMode mode) { catalog->setPresentation(presentationOf(mode)); },
                 .focusSearch = [catalog] { catalog->focusSearch(); }},
                {.checkout = [&tree] { return CheckoutServices::fromTree(tree); },
                 .sync = tree.find<SyncProvider>(),
                 .locale = tree.find<LocaleProvider>(),
                 .photos =
                     [cache](const QString &productId, const QSize &size) {
                         return cache ? cache->photoFor(productId, size) : QPixmap();
                     }},
                tree.find<PdvSettingsProvider>());
            return screen;
        }};
}

} // namespace pellacorda
