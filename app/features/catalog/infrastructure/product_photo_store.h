#pragma once

#include "features/catalog/domain/catalog_account_identity.h"
#include "features/catalog/infrastructure/company_logo_store.h"

#include <QObject>
#include <QString>

#include <optional>

namespace pellacorda {

// A new picture of a product under a photo scope.
struct ProductPhotoChange
{
    QString scope;
    QString path;
};

// Product photos on the image store, one scope per account (or branch) and product. One exists
// per program, so every picture of a product follows a new choice through `photoChanged`.
class ProductPhotoStore : public QObject
{
    Q_OBJECT
public:
    explicit ProductPhotoStore(CompanyLogoStore &images, QObject *parent = nullptr);

    QString resolveScope(const CatalogAccountIdentity &identity, const QString &productId);
    std::optional<QString> load(const QString &scope) const { return m_images.load(scope); }
    // None when the user cancels. A refused file is a FormatError with its message; any other
    // failure a StateError "Não foi possível salvar a foto do produto.".
    std::optional<QString> selectAndSave(const QString &scope);

    // Follows a product whose id changed (a local id replaced by the backend's): its photo, in
    // the account's scope and in the branch's, moves to the new id and is announced there.
    void
    moveProduct(const CatalogAccountIdentity &identity, const QString &oldId, const QString &newId);

Q_SIGNALS:
    void photoChanged(const ProductPhotoChange &change);

private:
    CompanyLogoStore &m_images;
};

} // namespace pellacorda
