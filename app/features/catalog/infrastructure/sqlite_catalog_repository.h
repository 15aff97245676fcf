#pragma once

#include "core/utils/clock.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/infrastructure/product_index_keeper.h"

namespace SQLite {
class Database;
}

namespace pellacorda {

class BackgroundReader;
class DatabaseService;

// The catalog on the local database's `product`, `sellable` and `product_category` tables. A
// product is its `product` row with the cost price of its `sellable` row. Every write of more
// than one row runs in one transaction; a failure leaves the catalog as it was. A barcode that
// another product (active or not) holds is refused with a FormatError. Searches and lists run over
// an index of the products held in memory, built at the first search and kept in step with every
// write to the tables.
class SqliteCatalogRepository : public CatalogRepository
{
public:
    // Without `backgroundReads`, the best-selling order sums the history on the caller's thread.
    explicit SqliteCatalogRepository(DatabaseService &database,
                                     Clock clock = systemClock(),
                                     BackgroundReader *backgroundReads = nullptr);

    QList<Product> getProducts(int limit = 50) override;
    QList<Product> searchByCategory(const CatalogFilter &filter = {}) override;
    ProductIds searchByCategoryIds(const CatalogFilter &filter = {}) override;
    QList<Product> bestSellingProducts(const CatalogFilter &filter = {}) override;
    ProductIds bestSellingProductIds(const CatalogFilter &filter = {}) override;
    QCoro::Task<> prepareBestSelling() override;
    QList<Product> searchProducts(const QString &query) override;
    ProductIds searchProductIds(const QString &query) override;
    QList<Product> getProductsByIds(const QStringList &ids) override;
    QStringList activeProductIdsWithBarcode(const QString &barcode) override;
    QStringList activeProductIdsWithCode(const QString &code) override;
    std::optional<Product> getProductById(const QString &id) override;
    std::optional<Product>
    findBarcodeConflict(const QString &barcode,
                        const std::optional<QString> &exceptProductId = std::nullopt) override;
    QStringList getDuplicateBarcodes() override;
    QList<Product> queryManagementProducts(const ManagementProductQuery &query) override;
    ProductIds managementProductIds(const ManagementProductQuery &query) override;
    QList<Product> getPendingSyncProducts() override;
    bool isRemoteSyncBlocked() override;

    QStringList getCategories() override;
    QList<CategorySetting> getCategorySettings() override;
    void createCategory(const QString &name) override;
    void setCategoryVisibility(const QString &name, bool isVisible) override;
    void renameCategory(const QString &oldName, const QString &newName) override;
    void deleteCategory(const QString &name) override;

    void saveProduct(const Product &product) override;
    void updateProductPreservingStock(const Product &product, double shownBalance) override;
    void saveProducts(const QList<Product> &products) override;
    void markProductSynced(const QString &localId, const QString &remoteId) override;
    void linkProduct(const QString &localId, const QString &remoteId) override;

private:
    // `syncStatus` is the SQL value the product's sync status takes.
    void rekeyProduct(const QString &localId, const QString &remoteId, const char *syncStatus);
    DatabaseService &service();
    SQLite::Database &connection();
    ProductSearchIndex &searchIndex();
    // Every brand in use becomes a known, hidden category.
    void registerProductCategories();
    void changeCategory(const QString &oldName, const std::optional<QString> &newName);

    DatabaseService &m_database;
    Clock m_clock;
    BackgroundReader *m_backgroundReads;
    ProductIndexKeeper m_searchIndex;
};

} // namespace pellacorda
