#pragma once

#include "features/catalog/domain/catalog_account_identity.h"
#include "features/catalog/domain/lazy_product_list.h"

#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QListView;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace pellacorda {

class CatalogProductModel;
class CatalogProvider;
class ProductCardDelegate;
class ProductFavoritesProvider;
class ProductFavoritesStore;
class ProductPhotoCache;
class ProductPhotoStore;
class TouchCatalogController;
class TouchCategoryBar;

// How the sale screen shows its catalog: cards or a list with category tabs for touch screens,
// a table driven by the keyboard and the barcode reader for supermarkets.
enum class CatalogPresentation { touch, supermarket };

// The left pane of the sale screen: a search field whose Enter looks a typed or scanned code up,
// and the products of the catalog state to pick from. A pick goes to `onProductSelected`, which
// may refuse it by raising; the refusal is shown and the search field kept.
class CatalogView : public QWidget
{
    Q_OBJECT
public:
    using ProductSelected = std::function<void(const Product &product)>;

    CatalogView(CatalogProvider &catalog,
                ProductFavoritesStore &favorites,
                ProductPhotoStore *photos,
                ProductSelected onProductSelected,
                QWidget *parent = nullptr);
    ~CatalogView() override;

    // Whose favourites and photos are shown; the shell calls this on every change of the
    // signed-in user or of the synchronisation's branch.
    void setIdentity(const CatalogAccountIdentity &identity);
    // The point-of-sale mode; the first call, and every change, loads the catalog best sellers
    // first.
    void setPresentation(CatalogPresentation presentation);

    TouchCatalogController &controller() { return *m_controller; }
    ProductFavoritesProvider &favorites() { return *m_favorites; }
    CatalogProductModel &model() { return *m_model; }
    bool isListView() const { return m_isListView; }

    // The lookup Enter runs in the search field.
    void lookUp();
    // Puts the keyboard in the search field, where a scanner's next code goes.
    void focusSearch();
    // Typed text, a scanner's included, goes to the search field and takes the keyboard there;
    // false for any other key.
    bool forwardToSearch(QKeyEvent *event);

private:
    void rebuild();
    void onControllerChanged();
    void onSearchEdited(const QString &text);
    void clearSearch();
    // False when the cart refused the product; the refusal is then shown.
    bool pick(const Product &product);
    void pickRow(const QModelIndex &index);
    bool showsFavoritesOnly() const;
    LazyProductList shownProducts() const;
    void layOutGrid();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    CatalogProvider &m_catalog;
    ProductSelected m_onProductSelected;
    TouchCatalogController *m_controller;
    ProductFavoritesProvider *m_favorites;
    ProductPhotoCache *m_photoCache;
    CatalogProductModel *m_model;
    ProductCardDelegate *m_cardDelegate;
    std::optional<CatalogPresentation> m_presentation;
    int m_lastSelectionCount = 0;
    bool m_isListView = false;
    bool m_isLookingUp = false;

    QLineEdit *m_search;
    QToolButton *m_clear;
    QToolButton *m_viewToggle;
    TouchCategoryBar *m_categoryBar;
    QLabel *m_error;
    QStackedWidget *m_body;
    QWidget *m_loading;
    QLabel *m_empty;
    QListView *m_list;
    QTableView *m_table;
};

} // namespace pellacorda
