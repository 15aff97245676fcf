#pragma once

#include "core/utils/change_notifier.h"
#include "features/catalog/domain/catalog_account_identity.h"

#include <QSet>
#include <QString>

#include <optional>

namespace pellacorda {

class ProductFavoritesStore;

// The favourite products of one catalog view, for the account (and branch) it was identified
// with. Results of an older identity, or arriving after `dispose`, are dropped.
class ProductFavoritesProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ProductFavoritesProvider(ProductFavoritesStore &store, QObject *parent = nullptr);

    const QSet<QString> &favorites() const { return m_favorites; }
    const std::optional<QString> &scope() const { return m_scope; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    bool isDisposed() const { return m_isDisposed; }
    // A star can be pressed: identified, and neither loading nor saving.
    bool canToggle() const { return m_scope && !m_isLoading && !m_isSaving; }

    // Binds the provider to an account and branch; the same identity again does nothing. Without
    // a user id there is no scope, so nothing can be marked.
    void identify(const CatalogAccountIdentity &identity);
    bool isFavorite(const QString &productId) const { return m_favorites.contains(productId); }
    // True when the change was stored and applied.
    bool toggle(const QString &productId);
    void dispose();

private:
    void loadScope(const CatalogAccountIdentity &identity, int generation);
    bool isCurrent(int generation) const { return !m_isDisposed && generation == m_generation; }
    void notify();

    ProductFavoritesStore &m_store;
    QSet<QString> m_favorites;
    std::optional<QString> m_scope;
    std::optional<QString> m_identity;
    CatalogAccountIdentity m_identified;
    std::optional<QString> m_errorText;
    int m_generation = 0;
    bool m_isLoading = false;
    bool m_isSaving = false;
    bool m_isDisposed = false;
};

} // namespace pellacorda
