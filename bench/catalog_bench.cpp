// The catalog repository on a catalog of 100,000 products: the scanner's lookup, the searches the
// sale screen runs on every keystroke, building the in-memory search at its first use, the sale
// panel's duplicate-barcode check and an import of 10,000 products, each beside its floor
// measured in the same run: an indexed bare SELECT for the barcode, a bare scan of the folded
// names held in memory for the searches, the rows read bare for the build and the barcodes read
// bare for the check, the import's statements run bare.
#include "bench/bench_catalog.h"
#include "bench/ratio_reporter.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace pellacorda {
namespace {

using bench::barcodeOf;
using bench::bases;
using bench::floorSuffix;

constexpr int catalogSize = 100000;
constexpr int importSize = 10000;

// Product `number` of the catalog, as an import brings it.
Product catalogProduct(int number, const QString &idPrefix = QStringLiteral("p"))
{
    // Repeats the formulas of fillCatalog, so with the prefix "p" it describes the row already
    // stored under that id. Change both together, or an import meant to update a product would
    // also change its other fields. Number 54321 gives id p54321, code 54322 and price 7.1.
    return Product({
        .id = idPrefix + QString::number(number),
        .name = bench::nameOf(number),
        .barcode = barcodeOf(number),
        .price = 5 + number % 300 / 10.0,
        .unit = QStringLiteral("UN"),
        .stock = double(number % 50),
        .stockMin = 2,
        .code = QString::number(number + 1),
        .costPrice = 3,
        .wholesalePrice = std::nullopt,
        .wholesaleMinQuantity = std::nullopt,
        .category = bases().at(number % bases().size()),
        .ncm = QStringLiteral("19059090"),
        .cfop = QStringLiteral("5102"),
        .icmsCst = QStringLiteral("102"),
        .icmsAliq = 18,
        .isActive = number % 40 != 0,
        .printProductionOrder = false,
    });
}

// One catalog file for the whole run, with the catalog state the sale screen asks.
class Catalog
{
public:
    // The catalog is built at the first call, so a run pays for the fill once and the benchmarks
    // share its state, including what the imports add.
    static Catalog &instance()
    {
        static Catalog catalog;
        return catalog;
    }

    DatabaseService &service() { return m_service; }
    SqliteCatalogRepository &repository() { return m_repository; }
    CatalogProvider &provider() { return m_provider; }
    SQLite::Database &database() { return m_service.database(); }
    // A fresh id prefix for each import round, so every round writes new products too.
    QString nextImportPrefix() { return QStringLiteral("import%1-").arg(++m_imports); }

private:
    Catalog()
        : m_service(m_folder.filePath(QStringLiteral("pellacordadesktop.db")))
        , m_repository(m_service)
        , m_administrator(m_folder.filePath(QStringLiteral("preferences.ini")))
        , m_provider(m_administrator.session, m_repository)
    {
        // The fill goes round the repository, so it has to be done before the search below builds
        // the index from the rows.
        bench::fillCatalog(m_service, catalogSize);
        m_repository.searchProductIds(QStringLiteral("x")); // the first search builds the index
    }

    // The order matters: the folder must exist before the database and preferences are opened in
    // it, and it is destroyed last, after the database has been closed. The repository and the
    // provider are built from the members above them.
    QTemporaryDir m_folder;
    DatabaseService m_service;
    SqliteCatalogRepository m_repository;
    bench::AdministratorSession m_administrator;
    CatalogProvider m_provider;
    int m_imports = 0;
};

const QString prefixQuery = QStringLiteral("arr");
const QString middleWordQuery = QStringLiteral("integral");
// Number 54321 is not a multiple of 40, so the product is active and the floor's is_active
// condition finds it.
const QString scannedBarcode = barcodeOf(54321);

void checkoutLookup(benchmark::State &state)
{
    // Taken before the loop, so that filling the catalog, if this is the first use, stays out of
    // the measured time.
    CatalogProvider &provider = Catalog::instance().provider();
    for (auto _ : state) {
        const std::optional<Product> found =
            fixtures::awaitTask(provider.findForCheckout(scannedBarcode));
        benchmark::DoNotOptimize(found.has_value());
    }
}

// The barcode's index stepped bare: its row's id, nothing built.
void checkoutLookupFloor(benchmark::State &state)
{
    // Prepared once outside the loop, so only binding, stepping and resetting are timed. The TRIM
    // expression has to match the indexed expression, or SQLite can't use an index on it and the
    // floor becomes a table scan.
    SQLite::Statement query(
        Catalog::instance().database(),
        "SELECT id FROM product WHERE TRIM(sellable_barcode) = ? AND is_active = 1");
    const std::string barcode = scannedBarcode.toStdString();
    for (auto _ : state) {
        query.bind(1, barcode);
        benchmark::DoNotOptimize(query.executeStep());
        // The step stops on the found row and leaves the statement open; SQLite refuses a new bind
        // until it is reset.
        query.reset();
    }
}

void searchProductIds(benchmark::State &state, const QString &query)
{
    SqliteCatalogRepository &repository = Catalog::instance().repository();
    qsizetype found = 0;
    for (auto _ : state) {
        const ProductIds ids = repository.searchProductIds(query);
        found = ids.size();
        benchmark::DoNotOptimize(ids.size());
    }
    // Reports how many ids the last search returned, so a search that is fast because it matches
    // nothing shows up in the results.
    state.counters["found"] = double(found);
}

// The folded names of the catalog held in memory, scanned bare for the folded text.
void foldedNamesFloor(benchmark::State &state, const QString &query)
{
    // Built once, before the timed loop, and shared by both queries. nameOf gives the same names
    // that fillCatalog stored, so the database isn't read.
    static const std::vector<QString> folded = [] {
        std::vector<QString> names;
        names.reserve(catalogSize);
        for (int number = 0; number < catalogSize; ++number)
            names.push_back(normalizeProductSearch(bench::nameOf(number)));
        return names;
    }();
    // The query is folded like the names, since contains() compares exactly. It accepts a match
    // anywhere in the name, so "arr" also counts inside "Macarrão" and not only at the start of
    // "Arroz".
    const QString key = normalizeProductSearch(query);
    for (auto _ : state) {
        int found = 0;
        for (const QString &name : folded)
            found += name.contains(key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

// A repository new to the file, as after the program starts: its first search builds the index.
void firstSearch(benchmark::State &state)
{
    for (auto _ : state) {
        // The shared repository built its index in Catalog's constructor, so timing a first search
        // takes a new one each round. It opens no second database: it works on the shared service.
        auto repository = std::make_unique<SqliteCatalogRepository>(Catalog::instance().service());
        benchmark::DoNotOptimize(repository->searchProductIds(prefixQuery).size());
        state.PauseTiming(); // freeing it is not part of the search
        repository.reset();
        state.ResumeTiming();
    }
}

// The rows the index is built from, read bare.
void firstSearchFloor(benchmark::State &state)
{
    for (auto _ : state) {
        // Preparing the statement is inside the timed loop here, as each round stands for a whole
        // first read.
        SQLite::Statement rows(Catalog::instance().database(), R"sql(
            SELECT rowid, id, sellable_name, sellable_barcode, sellable_code, brand, cfop_code,
                   ncm_code, is_active FROM product
        )sql");
        qsizetype bytes = 0;
        while (rows.executeStep()) {
            // Columns 1 to 7 are the id and the text fields; rowid and is_active, at 0 and 8, are
            // selected but not added up. The sum gives the loop a result that depends on each row
            // read.
            for (int column = 1; column < 8; ++column)
                bytes += rows.getColumn(column).getBytes();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// The sale panel's check for inherited duplicate barcodes, on an index already built.
void duplicateBarcodes(benchmark::State &state)
{
    // The index exists since Catalog's constructor, so its building isn't timed. The fill gives
    // each product its own barcode, so this is the cost of the check on a catalog without
    // duplicates.
    SqliteCatalogRepository &repository = Catalog::instance().repository();
    for (auto _ : state)
        benchmark::DoNotOptimize(repository.getDuplicateBarcodes().size());
}

// The barcodes read bare.
void duplicateBarcodesFloor(benchmark::State &state)
{
    SQLite::Statement rows(Catalog::instance().database(), "SELECT sellable_barcode FROM product");
    for (auto _ : state) {
        qsizetype bytes = 0;
        while (rows.executeStep())
            bytes += rows.getColumn(0).getBytes();
        // Rewinds the statement so that the next round reads the table from the start again.
        rows.reset();
        benchmark::DoNotOptimize(bytes);
    }
}

// Half of the products update stored ones, half are new.
QList<Product> importRound()
{
    // Without a new prefix the second round would find the first round's new products stored, and
    // the whole import would be updates.
    const QString prefix = Catalog::instance().nextImportPrefix();
    QList<Product> products;
    products.reserve(importSize);
    for (int i = 0; i < importSize; ++i) {
        // Odd numbers only, so no product here is a multiple of 40 and all are active, as the
        // floor's fixed is_active = 1 assumes. Even i gives 1, 5, 9 up to 19997, which are stored
        // products; odd i gives 3, 7, 11 up to 19999 for the new ones.
        const int number = i * 2 + 1;
        if (i % 2 == 0) {
            products.append(catalogProduct(number).copyWith({.price = 9.99}));
        } else {
            // Adding catalogSize keeps these numbers clear of the filled ones: i = 1 in the first
            // round gives id import1-100003. The barcode becomes import1-3, so it repeats neither
            // the catalog's nor another round's, and the code is left empty to be assigned on
            // saving.
            Product fresh = catalogProduct(catalogSize + number, prefix);
            products.append(
                fresh.copyWith({.barcode = prefix + QString::number(number), .code = QString()}));
        }
    }
    return products;
}

void saveProducts(benchmark::State &state)
{
    for (auto _ : state) {
        // Making 10,000 products is kept out of the measured time; saving them, including the
        // commit, is in it.
        state.PauseTiming();
        const QList<Product> products = importRound();
        state.ResumeTiming();
        Catalog::instance().repository().saveProducts(products);
    }
}

// The statements of an import, prepared once and run for each product in one transaction.
void saveProductsFloor(benchmark::State &state)
{
    SQLite::Database &database = Catalog::instance().database();
    for (auto _ : state) {
        state.PauseTiming();
        const QList<Product> products = importRound();
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at the start instead of at the first write, after the
        // reads.
        SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement selectProduct(database, "SELECT * FROM product WHERE id = ?");
        SQLite::Statement selectSellable(database, "SELECT cost FROM sellable WHERE id = ?");
        // The insert and the update of sellable take their six values in the same order, with the
        // id last, so the loop can bind either one with the same code.
        SQLite::Statement insertSellable(database, R"sql(
            INSERT INTO sellable (name, barcode, price, cost, wholesale_price,
                                  wholesale_min_quantity, ref_code, id)
            VALUES (?, ?, ?, ?, NULL, NULL, ?, ?)
        )sql");
        SQLite::Statement updateSellable(database, R"sql(
            UPDATE sellable SET name = ?, barcode = ?, price = ?, cost = ?, wholesale_price = NULL,
                wholesale_min_quantity = NULL, ref_code = ? WHERE id = ?
        )sql");
        // Numbered parameters let the id serve twice here and stand last in the update, while the
        // binding order stays the same for both. Here ?4 is the code and ?5 the price, the reverse
        // of fillCatalog.
        SQLite::Statement insertProduct(database, R"sql(
            INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_code,
                sellable_price, unit_name, stock_min, brand, ncm_code, cfop_code, csosn_code,
                icms_aliq, cbs_aliq, ibs_aliq, icms_origin, icms_reduction_bc, icms_mod_bc,
                icms_base_percentage, icms_credit_rate, ibscbs_cst, ibscbs_cclasstrib, sync_status,
                is_active, print_production_order, wholesale_price, wholesale_min_quantity,
                stock_quantity, created_date)
            VALUES (?1, ?1, ?2, ?3, ?4, ?5, 'UN', 2, ?6, '19059090', '5102', '102', '18.0', 0, 0,
                NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'synced', 1, 0, NULL, NULL, 0,
                '2024-05-01T10:00:00.000')
        )sql");
        // Leaves stock_quantity and created_date out, so an import keeps a stored product's stock
        // and creation date; the insert starts the stock at 0.
        SQLite::Statement updateProduct(database, R"sql(
            UPDATE product SET sellable_name = ?2, sellable_barcode = ?3, sellable_code = ?4,
                sellable_price = ?5, unit_name = 'UN', stock_min = 2, brand = ?6,
                ncm_code = '19059090', cfop_code = '5102', csosn_code = '102', icms_aliq = '18.0',
                cbs_aliq = 0, ibs_aliq = 0, icms_origin = NULL, icms_reduction_bc = NULL,
                icms_mod_bc = NULL, icms_base_percentage = NULL, icms_credit_rate = NULL,
                ibscbs_cst = NULL, ibscbs_cclasstrib = NULL, sync_status = 'synced', is_active = 1,
                print_production_order = 0, wholesale_price = NULL, wholesale_min_quantity = NULL
            WHERE id = ?1
        )sql");
        // Codes for products that come without one start at 900000001, far above the catalog's own
        // 1 to 100,000.
        int code = 900000000;
        for (const Product &product : products) {
            const std::string id = product.id().toStdString();
            selectProduct.bind(1, id);
            // Only whether a row exists matters. The two tables are asked separately, so each gets
            // its own choice between update and insert.
            const bool stored = selectProduct.executeStep();
            selectProduct.reset();
            selectSellable.bind(1, id);
            const bool sellable = selectSellable.executeStep();
            selectSellable.reset();

            const std::string name = product.name().toStdString();
            const std::string barcode = product.barcode().toStdString();
            const std::string productCode =
                product.code().isEmpty() ? std::to_string(++code) : product.code().toStdString();
            SQLite::Statement &writeSellable = sellable ? updateSellable : insertSellable;
            writeSellable.bind(1, name);
            writeSellable.bind(2, barcode);
            writeSellable.bind(3, product.price());
            writeSellable.bind(4, product.costPrice());
            writeSellable.bind(5, productCode);
            writeSellable.bind(6, id);
            writeSellable.exec();
            writeSellable.reset();

            SQLite::Statement &writeProduct = stored ? updateProduct : insertProduct;
            writeProduct.bind(1, id);
            writeProduct.bind(2, name);
            writeProduct.bind(3, barcode);
            writeProduct.bind(4, productCode);
            writeProduct.bind(5, product.price());
            writeProduct.bind(6, product.category().toStdString());
            writeProduct.exec();
            writeProduct.reset();
        }
        transaction.commit();
    }
}

const char *const lookupName = "checkout lookup of an exact barcode";
const char *const prefixName = "searchProducts prefix \"arr\", ids only";
const char *const middleWordName = "searchProducts middle word \"integral\", ids only";
const char *const firstSearchName = "building the search index at the first search";
const char *const saveName = "saveProducts 10,000 imported";
const char *const duplicatesName = "duplicate-barcode check";

void registerBenchmarks()
{
    // Returns the registered benchmark, so that a line below can still fix its iterations or
    // repetitions.
    const auto add = [](const std::string &name, auto function, auto... arguments) {
        return bench::registerRepeated(name, function, arguments...);
    };
    // Each floor is registered just before its benchmark, under the same name plus the suffix.
    // Build both names from one constant, so the pair stays recognisable.
    add(std::string(lookupName) + floorSuffix, checkoutLookupFloor);
    add(lookupName, checkoutLookup);
    for (const auto &[name, query] :
         {std::pair{prefixName, prefixQuery}, std::pair{middleWordName, middleWordQuery}}) {
        add(std::string(name) + floorSuffix, foldedNamesFloor, query);
        add(name, searchProductIds, query);
    }
    // A fixed count replaces the library's own choice, which would repeat these long rounds until
    // enough time had passed.
    add(std::string(firstSearchName) + floorSuffix, firstSearchFloor)->Iterations(3);
    add(firstSearchName, firstSearch)->Iterations(3);
    add(std::string(duplicatesName) + floorSuffix, duplicateBarcodesFloor);
    add(duplicatesName, duplicateBarcodes);
    // The imports come last because they change the catalog for whatever follows. Each round adds
    // 5,000 products, so in a full run the floor's three rounds leave 115,000, and saveProducts
    // starts from there with the prefix import4-.
    add(std::string(saveName) + floorSuffix, saveProductsFloor)->Iterations(3)->Repetitions(1);
    add(saveName, saveProducts)->Iterations(3)->Repetitions(1);
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    // The application has to exist before a benchmark awaits a task. Registering only stores the
    // functions; the catalog is filled when the first of them runs.
    QCoreApplication application(argc, argv);
    pellacorda::registerBenchmarks();
    return pellacorda::bench::runWithRatios(argc, argv);
}
