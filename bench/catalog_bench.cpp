// The catalog repository on a catalog of 100,000 products: the searches the sale screen runs on
// every keystroke and an import of 10,000 products, each beside the floor of the same SQL run bare
// (the statements stepped or executed with nothing built around them).
#include "core/storage/database_service.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"

#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace pellacorda {
namespace {

constexpr int catalogSize = 100000;
constexpr int importSize = 10000;

const QStringList &bases()
{
    static const QStringList words = {
        "Arroz",    "Feijão",  "Açúcar",  "Café",       "Leite",        "Pão",      "Biscoito",
        "Macarrão", "Óleo",    "Sabão",   "Detergente", "Refrigerante", "Suco",     "Queijo",
        "Presunto", "Iogurte", "Farinha", "Sal",        "Molho",        "Chocolate"};
    return words;
}

const QStringList &brands()
{
    static const QStringList words = {"Tio João", "Camil",     "União",      "Pilão", "Piracanjuba",
                                      "Nestlé",   "Vitarella", "Renata",     "Liza",  "Ypê",
                                      "Sadia",    "Seara",     "Dona Benta", "Qualy", "Italac"};
    return words;
}

const QStringList &variants()
{
    static const QStringList words = {"Integral", "Tradicional", "Light", "Zero",     "Extra",
                                      "Premium",  "Orgânico",    "Diet",  "Especial", "Caseiro"};
    return words;
}

const QStringList &sizes()
{
    static const QStringList words = {"500g", "1kg", "5kg", "350ml", "1L", "2L", "200g", "90g"};
    return words;
}

QString barcodeOf(int number)
{
    return QStringLiteral("789%1").arg(number, 10, 10, QLatin1Char('0'));
}

// Product `number` of the catalog: names mix the word lists so every word recurs, barcodes and
// codes are unique.
Product catalogProduct(int number, const QString &idPrefix = QStringLiteral("p"))
{
    const QString name = bases().at(number % bases().size()) + u' ' +
                         brands().at(number / 20 % brands().size()) + u' ' +
                         variants().at(number / 7 % variants().size()) + u' ' +
                         sizes().at(number / 3 % sizes().size());
    return Product({
        .id = idPrefix + QString::number(number),
        .name = name,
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

// One catalog file for the whole run, built through the repository's own import.
class Catalog
{
public:
    static Catalog &instance()
    {
        static Catalog catalog;
        return catalog;
    }

    SqliteCatalogRepository &repository() { return m_repository; }
    SQLite::Database &database() { return m_service.database(); }
    // A fresh id prefix for each import round, so every round writes new products too.
    QString nextImportPrefix() { return QStringLiteral("import%1-").arg(++m_imports); }

private:
    Catalog()
        : m_service(m_folder.filePath(QStringLiteral("pellacordadesktop.db")))
        , m_repository(m_service)
    {
        QList<Product> products;
        products.reserve(catalogSize);
        for (int i = 0; i < catalogSize; ++i)
            products.append(catalogProduct(i));
        m_repository.saveProducts(products);
    }

    QTemporaryDir m_folder;
    DatabaseService m_service;
    SqliteCatalogRepository m_repository;
    int m_imports = 0;
};

const QString prefixQuery = QStringLiteral("arr");
const QString barcodeQuery = barcodeOf(54321);
const QString middleWordQuery = QStringLiteral("integral");

void searchProducts(benchmark::State &state, const QString &query)
{
    SqliteCatalogRepository &repository = Catalog::instance().repository();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<Product> products = repository.searchProducts(query);
        found = products.size();
        benchmark::DoNotOptimize(products.constData());
    }
    state.counters["products"] = double(found);
}

// The search's statement with its folded key, stepped through its rows with nothing read.
void searchFloor(benchmark::State &state, const QString &query)
{
    Catalog::instance().repository().searchProducts(query); // adds the search function
    SQLite::Database &database = Catalog::instance().database();
    const std::string key = normalizeProductSearch(query).toStdString();
    for (auto _ : state) {
        SQLite::Statement statement(database, R"sql(
            SELECT p.*, s.cost AS cost FROM product p LEFT JOIN sellable s ON s.id = p.sellable_id
            WHERE (p.is_active = 1)
                AND product_search_matches(?, p.sellable_name, p.sellable_barcode, p.sellable_code)
            ORDER BY p.sellable_name COLLATE NOCASE ASC
        )sql");
        statement.bind(1, key);
        int rows = 0;
        while (statement.executeStep())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// For comparison: every active row in name order, the statement a search filtered in memory
// would have to run.
void unfilteredStatement(benchmark::State &state)
{
    SQLite::Database &database = Catalog::instance().database();
    for (auto _ : state) {
        SQLite::Statement statement(database, R"sql(
            SELECT p.*, s.cost AS cost FROM product p LEFT JOIN sellable s ON s.id = p.sellable_id
            WHERE p.is_active = 1 ORDER BY p.sellable_name COLLATE NOCASE ASC
        )sql");
        int rows = 0;
        while (statement.executeStep())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// Half of the products update stored ones, half are new.
QList<Product> importRound()
{
    const QString prefix = Catalog::instance().nextImportPrefix();
    QList<Product> products;
    products.reserve(importSize);
    for (int i = 0; i < importSize; ++i) {
        const int number = i * 2 + 1;
        if (i % 2 == 0) {
            products.append(catalogProduct(number).copyWith({.price = 9.99}));
        } else {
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
        SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement selectProduct(database, "SELECT * FROM product WHERE id = ?");
        SQLite::Statement selectSellable(database, "SELECT cost FROM sellable WHERE id = ?");
        SQLite::Statement insertSellable(database, R"sql(
            INSERT INTO sellable (name, barcode, price, cost, wholesale_price,
                                  wholesale_min_quantity, ref_code, id)
            VALUES (?, ?, ?, ?, NULL, NULL, ?, ?)
        )sql");
        SQLite::Statement updateSellable(database, R"sql(
            UPDATE sellable SET name = ?, barcode = ?, price = ?, cost = ?, wholesale_price = NULL,
                wholesale_min_quantity = NULL, ref_code = ? WHERE id = ?
        )sql");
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
        int code = 900000000;
        for (const Product &product : products) {
            const std::string id = product.id().toStdString();
            selectProduct.bind(1, id);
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

const char *const prefixName = "searchProducts prefix \"arr\"";
const char *const barcodeName = "searchProducts barcode";
const char *const middleWordName = "searchProducts middle word \"integral\"";
const char *const floorSuffix = " floor";
const char *const saveName = "saveProducts 10,000 imported";
const char *const saveFloorName = "saveProducts 10,000 imported floor";

void registerBenchmarks()
{
    const std::pair<const char *, QString> searches[] = {
        {prefixName, prefixQuery}, {barcodeName, barcodeQuery}, {middleWordName, middleWordQuery}};
    for (const auto &[name, query] : searches) {
        benchmark::RegisterBenchmark((std::string(name) + floorSuffix).c_str(), searchFloor, query)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name, searchProducts, query)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("unfiltered statement (all active rows by name)",
                                 unfilteredStatement)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(saveFloorName, saveProductsFloor)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(saveName, saveProducts)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

// Keeps each run's time per iteration, so the ratios can follow the table.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void printRatios() const
    {
        std::printf("\n%-40s %10s %10s %7s\n", "", "time", "floor", "ratio");
        for (const char *name : {prefixName, barcodeName, middleWordName, saveName}) {
            const auto measured = m_milliseconds.find(name);
            const auto floor = m_milliseconds.find(std::string(name) + floorSuffix);
            if (measured == m_milliseconds.end() || floor == m_milliseconds.end())
                continue;
            std::printf("%-40s %7.1f ms %7.1f ms %7.2f\n", name, measured->second, floor->second,
                        measured->second / floor->second);
        }
    }

private:
    std::map<std::string, double> m_milliseconds;
};

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    pellacorda::registerBenchmarks();
    pellacorda::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
