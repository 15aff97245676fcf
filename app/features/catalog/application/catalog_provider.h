#pragma once

#include "core/utils/change_notifier.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/domain/lazy_product_list.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellacorda {

class OperatorSessionProvider;

// The application-wide catalog state: the products and visible categories the sale screen shows,
// its search text and chosen category, and the entry point for product and category writes, which
// need the administration permission. A load that a newer one overtook is dropped: the last
// started load wins, and `isLoading` stays set until it ends.
class CatalogProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    CatalogProvider(OperatorSessionProvider &session,
                    CatalogRepository &repository,
                    QObject *parent = nullptr);

    // Built as a screen reads them.
    const LazyProductList &products() const { return m_products; }
    const QStringList &categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &integrityWarning() const { return m_integrityWarning; }
    const QString &searchQuery() const { return m_searchQuery; }
    const std::optional<QString> &selectedCategory() const { return m_selectedCategory; }
    bool bestSellingFirst() const { return m_bestSellingFirst; }
    int loadGeneration() const { return m_loadGeneration; }

    // Clears the search and category and reads everything again; a given ordering stays for
    // later loads and searches. Failures become `errorText`.
    QCoro::Task<> loadCatalog(std::optional<bool> bestSellingFirst = std::nullopt);
    // Searches every category for a non-empty text, else the selected one.
    QCoro::Task<> search(QString text);
    void clearSearch();
    QCoro::Task<> selectCategory(std::optional<QString> name);
    QCoro::Task<> refreshCategories();
    // Runs the search on screen again, or the full load when there is none.
    QCoro::Task<> reloadCurrentView();

    // The one active product whose barcode, else code, is exactly the trimmed text.
    QCoro::Task<std::optional<Product>> findForCheckout(QString text);
    QCoro::Task<QList<CategorySetting>> categorySettings();

    QCoro::Task<> addCategory(QString name);
    QCoro::Task<> renameCategory(QString oldName, QString newName);
    QCoro::Task<> setCategoryVisible(QString name, bool visible);
    QCoro::Task<> deleteCategory(QString name);

    // `crt` is the issuer's tax regime; the tax data is checked against it only when it changed.
    // Failures set `errorText` and reach the caller.
    QCoro::Task<> createProduct(Product product, std::optional<int> crt, bool taxChanged);
    // `shownBalance` is the stock the editor opened with.
    QCoro::Task<>
    updateProduct(Product product, std::optional<int> crt, bool taxChanged, double shownBalance);

    QCoro::Task<LazyProductList> queryManagementProducts(ManagementProductQuery query);

private:
    // Starts a load: a new generation, the busy flag and a notification. Gives the generation.
    int beginLoad();
    // Lets the event loop run once, so loads started meanwhile overtake this one before it
    // touches the database; true when this load is still the latest (false once the provider is
    // gone, so the caller stops without touching it).
    QCoro::Task<bool> stillLatestAfterYield(int generation);
    // In best-selling order, lets the repository read what the order needs away from the UI
    // thread; true when this load is still the latest afterwards, as stillLatestAfterYield.
    QCoro::Task<bool> bestSellingReadAhead(int generation);
    void finishLoad(int generation);
    void refreshIntegrityWarning();
    void refreshCategoryList();
    void checkProductBeforeWrite(const Product &product, std::optional<int> crt, bool taxChanged);
    void checkBarcode(const Product &product, bool existing);
    void requireAdministration() const;
    LazyProductList lazily(ProductIds ids) const;
    QCoro::Task<> guardedWrite(std::function<void()> write);

    OperatorSessionProvider &m_session;
    CatalogRepository &m_repository;
    LazyProductList m_products;
    QStringList m_categories;
    bool m_isLoading = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_integrityWarning;
    QString m_searchQuery;
    std::optional<QString> m_selectedCategory;
    bool m_bestSellingFirst = false;
    int m_loadGeneration = 0;
};

} // namespace pellacorda
