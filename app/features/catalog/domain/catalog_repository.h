#pragma once

#include "features/catalog/domain/product.h"
#include "features/catalog/domain/product_ids.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// What a catalog list is narrowed to. A product matches the text when its accent-free search key
// is contained in the folded name, barcode or code; an empty text matches every product.
struct CatalogFilter
{
    std::optional<QString> category{}; // "Geral" also finds products without a category
    QString query{};
};

// One known category and whether the sale screen offers it.
struct CategorySetting
{
    QString name;
    bool isVisible = false;

    friend bool operator==(const CategorySetting &, const CategorySetting &) = default;
};

// The filters of the product management list.
struct ManagementProductQuery
{
    std::optional<QString> category{};
    QString cfopPrefix{};
    bool isActive = true; // false lists the inactive products instead
    QString ncmPrefix{};
    QString searchText{};
};

// Categories are the products' brands; the table of known names keeps their visibility. The
// category Geral (products without one) cannot be renamed or deleted.
class CategoryCatalogRepository
{
public:
    virtual ~CategoryCatalogRepository() = default;

    // The visible names, by name in any letter case.
    virtual QStringList getCategories() = 0;
    // Every known name with its visibility, by name in any letter case.
    virtual QList<CategorySetting> getCategorySettings() = 0;
    // A new hidden category; a name known in any letter case is left as it is.
    virtual void createCategory(const QString &name) = 0;
    virtual void setCategoryVisibility(const QString &name, bool isVisible) = 0;
    // Renames the category and moves its products, which then wait for upload.
    virtual void renameCategory(const QString &oldName, const QString &newName) = 0;
    // Moves its products to Geral, which then wait for upload, and forgets the name.
    virtual void deleteCategory(const QString &name) = 0;
};

class StockAwareCatalogRepository
{
public:
    virtual ~StockAwareCatalogRepository() = default;

    // Saves an edited product. `shownBalance` is the stock the editor opened with; when the
    // product carries another one, the difference is booked as a stock adjustment on top of the
    // balance stored now, so sales made meanwhile are kept.
    virtual void updateProductPreservingStock(const Product &product, double shownBalance) = 0;
};

// What the cloud synchronisation and the catalog file import use.
class SyncAwareCatalogRepository
{
public:
    virtual ~SyncAwareCatalogRepository() = default;

    // Imported products, all or none. Local changes still waiting for upload win over the
    // import, and an import never changes a stored product's unit, minimum stock or
    // kitchen-ticket flag.
    virtual void saveProducts(const QList<Product> &products) = 0;
    // Active products with changes not yet uploaded, oldest first.
    virtual QList<Product> getPendingSyncProducts() = 0;
    // Marks the product uploaded and moves it, with its sales and stock movements, to the id the
    // backend gave it (a blank remote id keeps the local one).
    virtual void markProductSynced(const QString &localId, const QString &remoteId) = 0;
    // Moves the product the same way to the backend's product of the same barcode; changes still
    // waiting for upload stay waiting, for that product.
    virtual void linkProduct(const QString &localId, const QString &remoteId) = 0;
    virtual bool isRemoteSyncBlocked() = 0;
};

class BarcodeIntegrityCatalogRepository
{
public:
    virtual ~BarcodeIntegrityCatalogRepository() = default;

    // The first product, active or not, holding the trimmed barcode, other than `exceptProductId`.
    virtual std::optional<Product>
    findBarcodeConflict(const QString &barcode,
                        const std::optional<QString> &exceptProductId = std::nullopt) = 0;
    // Barcodes that more than one product holds (rows from before the barcode checks).
    virtual QStringList getDuplicateBarcodes() = 0;
};

class BestSellingCatalogRepository
{
public:
    virtual ~BestSellingCatalogRepository() = default;

    // Active products, most sold first (cancelled sales do not count), then by name.
    virtual QList<Product> bestSellingProducts(const CatalogFilter &filter = {}) = 0;
    virtual ProductIds bestSellingProductIds(const CatalogFilter &filter = {}) = 0;
    // Reads ahead, away from the caller's thread, what the next best-selling list needs, so
    // that list answers at once; the lists are right without it.
    virtual QCoro::Task<> prepareBestSelling() { co_return; }
};

// The catalog store every screen and the synchronisation read through. Failures are exceptions:
// FormatError for rejected input, the other kinds as each operation says.
class CatalogRepository : public CategoryCatalogRepository,
                          public StockAwareCatalogRepository,
                          public SyncAwareCatalogRepository,
                          public BarcodeIntegrityCatalogRepository,
                          public BestSellingCatalogRepository
{
public:
    // The first `limit` active products by name.
    virtual QList<Product> getProducts(int limit = 50) = 0;
    // Each list comes whole or as the ids of its products in the same order (`...Ids`), for a
    // screen that builds only the products it shows (getProductsByIds).

    // Active products by name.
    virtual QList<Product> searchByCategory(const CatalogFilter &filter = {}) = 0;
    virtual ProductIds searchByCategoryIds(const CatalogFilter &filter = {}) = 0;
    // Active products matching the text: an exact barcode first, then names that start with it,
    // then the rest. An empty text gives the first 50 products by name.
    virtual QList<Product> searchProducts(const QString &query) = 0;
    virtual ProductIds searchProductIds(const QString &query) = 0;
    // The product management list, ordered by product code.
    virtual QList<Product> queryManagementProducts(const ManagementProductQuery &query) = 0;
    virtual ProductIds managementProductIds(const ManagementProductQuery &query) = 0;
    // The stored products of the ids, in their order; ids no longer stored are left out.
    virtual QList<Product> getProductsByIds(const QStringList &ids) = 0;
    // Active or not.
    virtual std::optional<Product> getProductById(const QString &id) = 0;
    // The active products whose trimmed barcode, or trimmed code, is exactly the text (letter
    // case counts): the scanner's lookup.
    virtual QStringList activeProductIdsWithBarcode(const QString &barcode) = 0;
    virtual QStringList activeProductIdsWithCode(const QString &code) = 0;
    // A product created on this machine; one without code gets the next free numeric code.
    virtual void saveProduct(const Product &product) = 0;
};

} // namespace pellacorda
