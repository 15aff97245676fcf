#pragma once

#include "features/catalog/domain/catalog_account_identity.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>

#include <optional>

namespace pellacorda {

class ProductPhotoStore;
struct ProductPhotoChange;

// The product pictures a catalog list paints, looked up the first time a product is drawn and
// kept scaled, so scrolling a long list reads no file twice. A new choice of a photo anywhere in
// the program replaces the cached one and announces `photosChanged`.
class ProductPhotoCache : public QObject
{
    Q_OBJECT
public:
    // Without a store (or without a signed-in user) every product shows the fallback.
    explicit ProductPhotoCache(ProductPhotoStore *store, QObject *parent = nullptr);

    void setIdentity(const CatalogAccountIdentity &identity);
    // The picture scaled to fit `size`, or a null pixmap when the product has none.
    QPixmap photoFor(const QString &productId, const QSize &size);

Q_SIGNALS:
    void photosChanged();

private:
    struct Entry
    {
        QString scope;
        std::optional<QString> path;
    };
    void follow(const ProductPhotoChange &change);

    ProductPhotoStore *m_store;
    CatalogAccountIdentity m_identity;
    QHash<QString, Entry> m_entries; // by product id
    // Scaled pictures by product id, bounded in kilobytes so scrolling far never grows memory.
    QCache<QString, QPixmap> m_scaled{64 * 1024};
};

} // namespace pellacorda
