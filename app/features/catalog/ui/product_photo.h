#pragma once

#include "features/catalog/domain/catalog_account_identity.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace pellacorda {

class ProductPhotoStore;
struct ProductPhotoChange;

// A product's picture (a box when it has none). Editable, it offers a button to choose a new one,
// which is stored at once. Every picture of the same product follows a new choice.
class ProductPhoto : public QWidget
{
    Q_OBJECT
public:
    ProductPhoto(ProductPhotoStore &store,
                 CatalogAccountIdentity identity,
                 QString productId,
                 bool editable,
                 QWidget *parent = nullptr);

    const std::optional<QString> &shownPath() const { return m_path; }
    // What the select button does.
    void selectPhoto();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showSelectIcon();
    void showPath(std::optional<QString> path);
    void follow(const ProductPhotoChange &change);

    ProductPhotoStore &m_store;
    std::optional<QString> m_scope;
    std::optional<QString> m_path;
    QLabel *m_picture;
    QToolButton *m_select = nullptr;
};

} // namespace pellacorda
