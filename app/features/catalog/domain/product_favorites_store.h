#pragma once

#include "features/catalog/domain/catalog_account_identity.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace pellacorda {

// The favourite products of the sale screen, kept per account or per branch ("scope").
class ProductFavoritesStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The scope the identity's favourites are kept under; may record the branch in use.
    virtual QString resolveScope(const CatalogAccountIdentity &identity) = 0;
    // The favourite product ids of the scope; empty when none were saved.
    virtual QSet<QString> load(const QString &scope) = 0;
    // Raises StateError "Não foi possível salvar os favoritos." when it cannot be kept.
    virtual void save(const QString &scope, const QSet<QString> &favorites) = 0;
    // Follows a product whose id changed (a local id replaced by the backend's) in the scopes of
    // the identity, then announces `favoritesMoved`.
    virtual void moveProduct(const CatalogAccountIdentity &identity,
                             const QString &oldId,
                             const QString &newId) = 0;

Q_SIGNALS:
    void favoritesMoved();
};

} // namespace pellacorda
