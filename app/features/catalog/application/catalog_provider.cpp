/*
 * Feeds the catalog pane with products, categories and warnings, and carries out the
 * administrator's changes. loadCatalog() and search() each take a new number in beginLoad(), give
 * the event loop a turn and go on only while their number is the latest, so a newer request
 * overtakes an older one without cancelling it. Changes check the permission, write to the
 * repository, refresh the categories and, where the list may be affected, load it again. Product
 * lists are built from ids, with the rows fetched through the repository.
 */
#include "features/catalog/application/catalog_provider.h"

#include "core/domain/errors.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/catalog/domain/product_sync_status.h"
#include "features/catalog/domain/product_tax_rules.h"
#include "features/catalog/domain/product_value_rules.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>

#include <chrono>

namespace pellacorda {
namespace {

// The failure's text as the catalog pane shows it: every "Exception: " taken out.
QString cleanedTextOf(const std::exception &error)
{
    return displayTextOf(error).remove(QStringLiteral("Exception: "));
}

} // namespace

CatalogProvider::CatalogProvider(OperatorSessionProvider &session,
                                 CatalogRepository &repository,
                                 QObject *parent)
    : ChangeNotifier(parent), m_session(session), m_repository(repository)
{
}

// Listeners are told only after the flag, the error and the number are set, so they see the new
// load as running. If load 4 is waiting when a search takes 5, load 4 later finds that 4 is no
// longer current and stops.
int CatalogProvider::beginLoad()
{
    m_isLoading = true;
    m_errorText.reset();
    const int generation = ++m_loadGeneration;
    notifyListeners();
    return generation;
}

// The pause lets the busy state be painted and lets requests already queued take over before the
// repository is read. Of several searches typed quickly, those overtaken during the pause never
// reach it. False also means that the provider is gone, so a caller must return without touching
// members.
QCoro::Task<bool> CatalogProvider::stillLatestAfterYield(int generation)
{
    const QPointer<CatalogProvider> self(this);
    constexpr std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    co_return self &&generation == m_loadGeneration;
}

QCoro::Task<bool> CatalogProvider::bestSellingReadAhead(int generation)
{
    // Nothing is awaited in this case, so the caller's last check still holds.
    if (!m_bestSellingFirst)
        co_return true;
    const QPointer<CatalogProvider> self(this);
    co_await m_repository.prepareBestSelling();
    co_return self &&generation == m_loadGeneration;
}

void CatalogProvider::finishLoad(int generation)
{
    // An overtaken load must not clear the flag: the newer one is still running and will clear it
    // itself.
    if (generation != m_loadGeneration)
        return;
    m_isLoading = false;
    notifyListeners();
}

// Goes back to the whole catalog by dropping text and category. Without an argument the order
// chosen last is kept.
QCoro::Task<> CatalogProvider::loadCatalog(std::optional<bool> bestSellingFirst)
{
    if (bestSellingFirst)
        m_bestSellingFirst = *bestSellingFirst;
    m_searchQuery.clear();
    m_selectedCategory.reset();
    const int generation = beginLoad();
    if (!co_await stillLatestAfterYield(generation))
        co_return;
    try {
        if (!co_await bestSellingReadAhead(generation))
            co_return;
        refreshIntegrityWarning();
        // Both results are read into locals first, so if reading the products fails, the
        // categories and products shown before stay together.
        QStringList categories = m_repository.getCategories();
        LazyProductList products = lazily(m_bestSellingFirst ? m_repository.bestSellingProductIds()
                                                             : m_repository.searchByCategoryIds());
        if (generation == m_loadGeneration) {
            m_categories = std::move(categories);
            m_products = std::move(products);
        }
    } catch (const std::exception &error) {
        m_errorText = QStringLiteral("Erro ao carregar catálogo: ") + cleanedTextOf(error);
    }
    finishLoad(generation);
}

QCoro::Task<> CatalogProvider::search(QString text)
{
    m_searchQuery = text;
    const int generation = beginLoad();
    if (!co_await stillLatestAfterYield(generation))
        co_return;
    try {
        if (!co_await bestSellingReadAhead(generation))
            co_return;
        // Typed text searches all categories, but the selected one is only set aside: with
        // "Bebidas" selected, "pão" searches everything, and blank text brings "Bebidas" back.
        const CatalogFilter filter{.category =
                                       text.trimmed().isEmpty() ? m_selectedCategory : std::nullopt,
                                   .query = text};
        LazyProductList products =
            lazily(m_bestSellingFirst ? m_repository.bestSellingProductIds(filter)
                                      : m_repository.searchByCategoryIds(filter));
        if (generation == m_loadGeneration)
            m_products = std::move(products);
    } catch (const std::exception &error) {
        m_errorText = QStringLiteral("Erro na busca de produtos: ") + cleanedTextOf(error);
    }
    finishLoad(generation);
}

// The selected category stays, so the list returns to it and not to the whole catalog.
void CatalogProvider::clearSearch()
{
    m_searchQuery.clear();
    runDetached(search(QString()));
}

// No name removes the category filter. The empty query also drops the text typed before, since
// search() stores whatever it is given.
QCoro::Task<> CatalogProvider::selectCategory(std::optional<QString> name)
{
    m_selectedCategory = std::move(name);
    // Named before the await: g++ 12 destroys an argument built inside a co_await twice.
    const QString noText;
    co_await search(noText);
}

void CatalogProvider::refreshIntegrityWarning()
{
    const QStringList duplicates = m_repository.getDuplicateBarcodes();
    if (duplicates.isEmpty()) {
        m_integrityWarning.reset();
        return;
    }
    // Names five barcodes at most, so a long list of duplicates does not flood the warning.
    m_integrityWarning = QStringLiteral("Há códigos de barras duplicados herdados: ") +
                         duplicates.mid(0, 5).join(QStringLiteral(", ")) +
                         QStringLiteral(". Revise os cadastros antes de reutilizar esses códigos.");
}

void CatalogProvider::refreshCategoryList()
{
    refreshIntegrityWarning();
    m_categories = m_repository.getCategories();
    // A category that was removed or is no longer listed cannot stay selected, or the products
    // would be filtered by a name the pane does not offer.
    if (m_selectedCategory && !m_categories.contains(*m_selectedCategory))
        m_selectedCategory.reset();
}

QCoro::Task<> CatalogProvider::refreshCategories()
{
    refreshCategoryList();
    co_return;
}

// Repeats the search if text or category narrows the list. Calling loadCatalog() in that case
// would clear both and lose the operator's place.
QCoro::Task<> CatalogProvider::reloadCurrentView()
{
    if (!m_searchQuery.isEmpty() || m_selectedCategory)
        co_await search(m_searchQuery);
    else
        co_await loadCatalog();
}

QCoro::Task<std::optional<Product>> CatalogProvider::findForCheckout(QString text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        co_return std::nullopt;
    // Every active product whose trimmed barcode or code equals the text is among the products
    // the catalog search finds for it, so the lookup goes straight to the index of both. A
    // barcode or code that two products share picks neither: the list shows them instead.
    QStringList ids = m_repository.activeProductIdsWithBarcode(wanted);
    // The code is tried only if no barcode matches. Two products sharing the barcode end the
    // lookup without a result, even if a third has the text as its code.
    if (ids.isEmpty())
        ids = m_repository.activeProductIdsWithCode(wanted);
    co_return ids.size() == 1 ? m_repository.getProductById(ids.first()) : std::nullopt;
}

QCoro::Task<QList<CategorySetting>> CatalogProvider::categorySettings()
{
    co_return m_repository.getCategorySettings();
}

// Returns nothing, so a refusal can reach the caller only as an exception. It therefore has to
// come before the first write.
void CatalogProvider::requireAdministration() const
{
    m_session.requirePermission(OperatorPermission::administration);
}

QCoro::Task<> CatalogProvider::addCategory(QString name)
{
    requireAdministration();
    m_repository.createCategory(name);
    refreshCategoryList();
    // Adding a category leaves the product list as it is, so listeners are told directly instead
    // of through a new search.
    notifyListeners();
    co_return;
}

QCoro::Task<> CatalogProvider::renameCategory(QString oldName, QString newName)
{
    requireAdministration();
    m_repository.renameCategory(oldName, newName);
    // Has to happen before the refresh: the old name is gone from the list by then, and the
    // selection would be dropped instead of following the rename.
    if (m_selectedCategory == oldName)
        m_selectedCategory = newName.trimmed();
    refreshCategoryList();
    co_await search(m_searchQuery);
}

QCoro::Task<> CatalogProvider::setCategoryVisible(QString name, bool visible)
{
    requireAdministration();
    m_repository.setCategoryVisibility(name, visible);
    refreshCategoryList();
    // Without a selected category the list spans several, and hiding or showing one can change it.
    // The refresh above may just have dropped the selection, and that case is searched again too.
    if (!m_selectedCategory)
        co_await search(m_searchQuery);
    else
        notifyListeners();
}

QCoro::Task<> CatalogProvider::deleteCategory(QString name)
{
    requireAdministration();
    m_repository.deleteCategory(name);
    if (m_selectedCategory == name)
        m_selectedCategory.reset();
    refreshCategoryList();
    co_await search(m_searchQuery);
}

void CatalogProvider::checkProductBeforeWrite(const Product &product,
                                              std::optional<int> crt,
                                              bool taxChanged)
{
    // The tax rules apply only when the tax data was changed, so a product that does not meet them
    // can still have its other fields edited. A missing crt counts as 0.
    if (taxChanged)
        ProductTaxRules::validateOrThrow(product, crt.value_or(0));
    if (const std::optional<QString> refusal = validateProductCode(product.code()))
        throw FormatError(*refusal);
}

void CatalogProvider::checkBarcode(const Product &product, bool existing)
{
    const QString barcode = product.barcode().trimmed();
    // Products without a barcode are not compared, so there can be many of them.
    if (barcode.isEmpty())
        return;
    if (existing) {
        // An inherited duplicate does not block edits that leave the barcode as it is.
        const std::optional<Product> stored = m_repository.getProductById(product.id());
        if (stored && stored->barcode().trimmed() == barcode)
            return;
    }
    // An existing product is left out of the search, or it would conflict with its own stored row.
    const std::optional<QString> except =
        existing ? std::optional<QString>(product.id()) : std::nullopt;
    if (m_repository.findBarcodeConflict(barcode, except))
        throw FormatError(
            QStringLiteral("Código de barras já cadastrado, inclusive em produto inativo."));
}

// A failed check or write is kept for the pane, announced and thrown on, so the caller learns of
// it as well. The reload stays outside the try: by then the write has succeeded, and trouble in
// reading is not reported as a failed write.
QCoro::Task<> CatalogProvider::guardedWrite(std::function<void()> write)
{
    try {
        write();
        refreshCategoryList();
    } catch (const std::exception &error) {
        m_errorText = displayTextOf(error);
        notifyListeners();
        throw;
    }
    co_await reloadCurrentView();
}

QCoro::Task<>
CatalogProvider::createProduct(Product product, std::optional<int> crt, bool taxChanged)
{
    // Checked outside guardedWrite(), so a refused permission goes to the caller without becoming
    // the pane's error text.
    requireAdministration();
    const std::function<void()> write = [&] {
        checkProductBeforeWrite(product, crt, taxChanged);
        checkBarcode(product, false);
        // A new product is stored as waiting for creation whatever status it came with.
        m_repository.saveProduct(product.copyWith(
            {.syncStatus = productSyncStatusText(ProductSyncStatus::pendingCreate)}));
    };
    co_await guardedWrite(write);
}

QCoro::Task<> CatalogProvider::updateProduct(Product product,
                                             std::optional<int> crt,
                                             bool taxChanged,
                                             double shownBalance)
{
    requireAdministration();
    const std::function<void()> write = [&] {
        checkProductBeforeWrite(product, crt, taxChanged);
        checkBarcode(product, true);
        const ProductSyncStatus status = productSyncStatusFromString(product.syncStatus());
        // Reactivating a product that waits for deletion makes it an update again; one never
        // uploaded stays a creation.
        const bool becomesUpdate =
            status == ProductSyncStatus::synced ||
            (status == ProductSyncStatus::pendingDelete && product.isActive());
        // A synced product becomes a pending update, while one pending creation, or pending
        // deletion and still inactive, keeps its status.
        const Product toStore =
            becomesUpdate
                ? product.copyWith(
                      {.syncStatus = productSyncStatusText(ProductSyncStatus::pendingUpdate)})
                : product;
        m_repository.updateProductPreservingStock(toStore, shownBalance);
    };
    co_await guardedWrite(write);
}

// The result goes to the caller alone: the pane's products, search text and load number stay
// untouched.
QCoro::Task<LazyProductList> CatalogProvider::queryManagementProducts(ManagementProductQuery query)
{
    requireAdministration();
    co_return lazily(m_repository.managementProductIds(query));
}

LazyProductList CatalogProvider::lazily(ProductIds ids) const
{
    // The fetcher captures the repository and not this provider, so a list handed out may outlive
    // the provider but not the repository.
    CatalogRepository &repository = m_repository;
    LazyProductList products(std::move(ids), [&repository](const QStringList &wanted) {
        return repository.getProductsByIds(wanted);
    });
    // A damaged row among the first ones fails the load, as a list read whole would.
    products.prefetchFirstPage();
    return products;
}

} // namespace pellacorda
