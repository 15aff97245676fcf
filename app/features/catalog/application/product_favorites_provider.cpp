/*
 * Keeps one account's starred products in memory and writes each change through to the store.
 * Identifying an account clears the state and loads its scope and stars; toggling then saves a
 * changed copy before showing it. Both paths carry the generation they started with, and a result
 * whose generation has passed is discarded.
 */
#include "features/catalog/application/product_favorites_provider.h"

#include "features/catalog/domain/product_favorites_store.h"

#include <nlohmann/json.hpp>

namespace pellacorda {

ProductFavoritesProvider::ProductFavoritesProvider(ProductFavoritesStore &store, QObject *parent)
    : ChangeNotifier(parent), m_store(store)
{
    // A product re-keyed by the synchronisation takes its star along.
    connect(&m_store, &ProductFavoritesStore::favoritesMoved, this, [this] {
        if (m_scope && !m_isSaving)
            loadScope(m_identified, ++m_generation);
    });
}

void ProductFavoritesProvider::notify()
{
    if (!m_isDisposed)
        notifyListeners();
}

void ProductFavoritesProvider::identify(const CatalogAccountIdentity &identity)
{
    // Dumped as a JSON array, the parts cannot run into each other, and no branch (null) stays
    // distinct from an empty branch id.
    const nlohmann::ordered_json parts = {
        identity.userId.toStdString(), identity.email.trimmed().toLower().toStdString(),
        identity.branchOwnerId ? nlohmann::ordered_json(identity.branchOwnerId->toStdString())
                               : nlohmann::ordered_json(nullptr)};
    const QString text = QString::fromStdString(parts.dump());
    if (m_identity == text || m_isDisposed)
        return;
    m_identity = text;
    m_identified = identity;
    // Taken before notify(), since a listener may identify another account there; the load below
    // then finds its generation outdated and changes nothing.
    const int generation = ++m_generation;
    m_scope.reset();
    m_favorites.clear();
    m_errorText.reset();
    m_isSaving = false;
    m_isLoading = !identity.userId.isEmpty();
    notify();
    if (identity.userId.isEmpty())
        return;
    loadScope(identity, generation);
}

void ProductFavoritesProvider::loadScope(const CatalogAccountIdentity &identity, int generation)
{
    try {
        // Both results wait in locals, so a load that throws leaves the previous scope and stars
        // untouched.
        QString scope = m_store.resolveScope(identity);
        QSet<QString> favorites = m_store.load(scope);
        if (!isCurrent(generation))
            return;
        m_scope = std::move(scope);
        m_favorites = std::move(favorites);
    } catch (const std::exception &) {
        if (!isCurrent(generation))
            return;
        m_errorText = QStringLiteral("Não foi possível carregar os favoritos desta conta.");
    }
    m_isLoading = false;
    notify();
}

bool ProductFavoritesProvider::toggle(const QString &productId)
{
    if (!canToggle())
        return false;
    const int generation = m_generation;
    QSet<QString> next = m_favorites;
    // remove() is false when the id was absent: with {A, B}, toggling B gives {A} and toggling C
    // gives {A, B, C}.
    if (!next.remove(productId))
        next.insert(productId);
    m_isSaving = true;
    m_errorText.reset();
    notify();
    try {
        m_store.save(*m_scope, next);
    } catch (const std::exception &) {
        if (!isCurrent(generation))
            return false;
        m_errorText = QStringLiteral("Não foi possível salvar os favoritos. Tente novamente.");
        m_isSaving = false;
        notify();
        return false;
    }
    // The store may already hold the change here, yet the result is false because the state on
    // show has moved on.
    if (!isCurrent(generation))
        return false;
    m_favorites = std::move(next);
    m_isSaving = false;
    notify();
    return true;
}

void ProductFavoritesProvider::dispose()
{
    m_isDisposed = true;
    ++m_generation;
}

} // namespace pellacorda
