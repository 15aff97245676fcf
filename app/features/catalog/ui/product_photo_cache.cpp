/*
 * Answers paint requests for product pictures from two layers: each product's scope and path, and
 * a bounded cache of scaled pixmaps. photoFor fills both on demand, while a new identity empties
 * both and a store change updates the matching paths and drops the scaled pictures. photosChanged
 * then tells views to ask again.
 */
#include "features/catalog/ui/product_photo_cache.h"

#include "features/catalog/infrastructure/product_photo_store.h"

#include <QImageReader>

namespace pellacorda {

ProductPhotoCache::ProductPhotoCache(ProductPhotoStore *store, QObject *parent)
    : QObject(parent), m_store(store)
{
    if (m_store)
        connect(m_store, &ProductPhotoStore::photoChanged, this, &ProductPhotoCache::follow);
}

void ProductPhotoCache::setIdentity(const CatalogAccountIdentity &identity)
{
    if (identity.userId == m_identity.userId && identity.email == m_identity.email &&
        identity.branchOwnerId == m_identity.branchOwnerId)
        return;
    m_identity = identity;
    m_entries.clear();
    m_scaled.clear();
    Q_EMIT photosChanged();
}

QPixmap ProductPhotoCache::photoFor(const QString &productId, const QSize &size)
{
    if (!m_store || m_identity.userId.isEmpty())
        return {};
    auto entry = m_entries.find(productId);
    if (entry == m_entries.end()) {
        Entry fresh;
        try {
            fresh.scope = m_store->resolveScope(m_identity, productId);
            fresh.path = m_store->load(fresh.scope);
        } catch (const std::exception &) {
            // A scope or photo that cannot be read shows the fallback.
        }
        // Stored even after a failure, so a product without a readable photo is not looked up
        // again at each paint.
        entry = m_entries.insert(productId, std::move(fresh));
    }
    if (!entry->path)
        return {};
    // Reusable only if it fits and touches one side: a 40x20 pixmap serves 40x40, but not 60x60 or
    // 30x30.
    if (const QPixmap *cached = m_scaled.object(productId);
        cached && cached->size().boundedTo(size) == cached->size() &&
        (cached->width() == size.width() || cached->height() == size.height()))
        return *cached;
    const QImage image = QImageReader(*entry->path).read();
    if (image.isNull()) {
        entry->path.reset(); // a file that does not decode shows the fallback from now on
        return {};
    }
    auto *scaled = new QPixmap(
        QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Copied before the insert, because the cache takes ownership and may delete the pixmap at
    // once.
    const QPixmap result = *scaled;
    // Cost in kilobytes at four bytes a pixel: 40x40 costs 6, and 10x10 rounds down to 0 and is
    // raised to 1.
    m_scaled.insert(productId, scaled,
                    qMax<qsizetype>(1, qsizetype(scaled->width()) * scaled->height() * 4 / 1024));
    return result;
}

void ProductPhotoCache::follow(const ProductPhotoChange &change)
{
    bool touched = false;
    for (Entry &entry : m_entries) {
        if (entry.scope == change.scope) {
            entry.path = change.path;
            touched = true;
        }
    }
    if (touched) {
        m_scaled.clear();
        Q_EMIT photosChanged();
    }
}

} // namespace pellacorda
