#pragma once

#include "core/utils/clock.h"
#include "features/catalog/domain/catalog_repository.h"

struct sqlite3;

namespace SQLite {
class Database;
}

namespace pellacorda {

class DatabaseService;

// The catalog on the local database's `product`, `sellable` and `product_category` tables. A
// product is its `product` row with the cost price of its `sellable` row. Every write of more
// than one row runs in one transaction; a failure leaves the catalog as it was. A barcode that
// another product (active or not) holds is refused with a FormatError.
class SqliteCatalogRepository : public CatalogRepository
{
public:
    explicit SqliteCatalogRepository(DatabaseService &database, Clock clock = systemClock());

    QList<Product> getProducts(int limit = 50) override;
    QList<Product> searchByCategory(const CatalogFilter &filter = {}) override;
    QList<Product> bestSellingProducts(const CatalogFilter &filter = {}) override;
    QList<Product> searchProducts(const QString &query) override;
    std::optional<Product> getProductById(const QString &id) override;
    std::optional<Product>
    findBarcodeConflict(const QString &barcode,
                        const std::optional<QString> &exceptProductId = std::nullopt) override;
    QStringList getDuplicateBarcodes() override;
    QList<Product> queryManagementProducts(const ManagementProductQuery &query) override;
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

private:
    // The service, with the search function this repository adds to its connection.
    DatabaseService &service();
    SQLite::Database &connection();
    void changeCategory(const QString &oldName, const std::optional<QString> &newName);

    DatabaseService &m_database;
    Clock m_clock;
    sqlite3 *m_searchConnection = nullptr; // the connection the search function was added to
};

} // namespace pellacorda
