#pragma once

#include "features/catalog/domain/product_favorites_store.h"

namespace pellacorda {

class PreferencesStore;

// Favourites in the preferences: "product_favorites_" + the encoded scope holds the sorted ids.
// An account connected to a branch uses the branch's favourites (seeded once from its own) and
// keeps using that branch, through "product_favorites_branch_" + its account part, while it
// works offline.
class PreferencesProductFavoritesStore : public ProductFavoritesStore
{
    Q_OBJECT
public:
    explicit PreferencesProductFavoritesStore(PreferencesStore &preferences,
                                              QObject *parent = nullptr);

    QString resolveScope(const CatalogAccountIdentity &identity) override;
    QSet<QString> load(const QString &scope) override;
    void save(const QString &scope, const QSet<QString> &favorites) override;
    void moveProduct(const CatalogAccountIdentity &identity,
                     const QString &oldId,
                     const QString &newId) override;

private:
    PreferencesStore &m_preferences;
};

} // namespace pellacorda
