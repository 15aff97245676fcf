// The sale screen's catalog panel on a catalog of 100,000 products: filling its model with the
// whole catalog, and the search a typed prefix runs one keystroke at a time, each beside its
// floor (the list copied bare; the repository's own search with nothing shown).
#include "core/config/preferences_store.h"
#include "core/storage/database_service.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/catalog_view.h"
#include "support/await_task.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace pellacorda {
namespace {

constexpr int catalogSize = 100000;

const QStringList &words()
{
    static const QStringList list = {"Arroz", "Feijão", "Açúcar", "Café",   "Leite", "Pão",
                                     "Óleo",  "Sabão",  "Suco",   "Queijo", "Molho", "Farinha"};
    return list;
}

// The catalog, the session and the panel, built once for the whole run.
class Panel
{
public:
    static Panel &instance()
    {
        static Panel panel;
        return panel;
    }

    SqliteCatalogRepository &repository() { return m_repository; }
    CatalogProvider &catalog() { return m_catalog; }
    CatalogView &view() { return m_view; }
    OperatorSessionProvider &session() { return m_session; }
    const QList<Product> &allProducts() const { return m_allProducts; }

private:
    Panel()
        : m_service(m_folder.filePath(QStringLiteral("pellacordadesktop.db")))
        , m_repository(m_service)
        , m_preferences(m_folder.filePath(QStringLiteral("preferences.ini")))
        , m_accessMode(m_preferences)
        , m_session(
              [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
                  co_return std::nullopt;
              },
              m_accessMode)
        , m_catalog(m_session, m_repository)
        , m_favorites(m_preferences)
        , m_view(m_catalog, m_favorites, nullptr, [](const Product &) {})
    {
        QList<Product> products;
        products.reserve(catalogSize);
        for (int i = 0; i < catalogSize; ++i) {
            products.append(Product({
                .id = QStringLiteral("p%1").arg(i),
                .name =
                    QStringLiteral("%1 %2 %3")
                        .arg(words().at(i % words().size()), words().at(i / 12 % words().size()))
                        .arg(i),
                .barcode = QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')),
                .price = 1 + i % 500 / 10.0,
                .unit = QStringLiteral("UN"),
                .stock = double(i % 30),
                .stockMin = 0,
                .code = QString::number(i + 1),
                .costPrice = 1,
                .wholesalePrice = std::nullopt,
                .wholesaleMinQuantity = std::nullopt,
                .category = words().at(i % words().size()),
                .icmsCst = QString(),
                .isActive = true,
                .printProductionOrder = false,
            }));
        }
        m_repository.saveProducts(products);
        m_allProducts = m_repository.searchByCategory();
        m_view.resize(1000, 700);
        m_view.setPresentation(CatalogPresentation::supermarket);
        m_view.show();
    }

    QTemporaryDir m_folder;
    DatabaseService m_service;
    SqliteCatalogRepository m_repository;
    PreferencesStore m_preferences;
    LocalAccessModeStore m_accessMode;
    OperatorSessionProvider m_session;
    CatalogProvider m_catalog;
    PreferencesProductFavoritesStore m_favorites;
    CatalogView m_view;
    QList<Product> m_allProducts;
};

// The panel's model takes the whole catalog and the rows on screen are read.
void fillPanelModel(benchmark::State &state)
{
    const QList<Product> &products = Panel::instance().allProducts();
    CatalogProductModel model;
    for (auto _ : state) {
        model.setProducts(products);
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 5; ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        }
    }
    state.counters["products"] = double(model.rowCount());
}

// Floor: the same list handed over bare.
void fillFloor(benchmark::State &state)
{
    const QList<Product> &products = Panel::instance().allProducts();
    for (auto _ : state) {
        QList<Product> copy = products;
        benchmark::DoNotOptimize(copy.constData());
    }
}

const QStringList typedPrefix = {"a", "ar", "arr", "arro", "arroz"};

// What each keystroke of "arroz" costs on screen: the catalog state's search and the panel
// showing its result.
void typePrefixInPanel(benchmark::State &state)
{
    Panel &panel = Panel::instance();
    for (auto _ : state) {
        for (const QString &prefix : typedPrefix)
            fixtures::awaitTask(panel.catalog().search(prefix));
    }
    state.counters["shown"] = double(panel.view().model().rowCount());
    state.counters["keystrokes"] = double(typedPrefix.size());
}

// The same five keystrokes typed faster than a search runs: each search starts before the last
// has read anything, so only the newest one reaches the database.
void typePrefixBurstInPanel(benchmark::State &state)
{
    Panel &panel = Panel::instance();
    for (auto _ : state) {
        std::vector<QCoro::Task<>> searches;
        for (const QString &prefix : typedPrefix)
            searches.push_back(panel.catalog().search(prefix));
        for (QCoro::Task<> &search : searches)
            fixtures::awaitTask(std::move(search));
    }
    state.counters["shown"] = double(panel.view().model().rowCount());
}

// The catalog state alone, with no panel watching it.
void typePrefixInState(benchmark::State &state)
{
    Panel &panel = Panel::instance();
    CatalogProvider catalog(panel.session(), panel.repository());
    for (auto _ : state) {
        for (const QString &prefix : typedPrefix)
            fixtures::awaitTask(catalog.search(prefix));
    }
    state.counters["found"] = double(catalog.products().size());
}

// Floor: the repository's own search for each prefix, with no state and nothing shown.
void typePrefixFloor(benchmark::State &state)
{
    SqliteCatalogRepository &repository = Panel::instance().repository();
    for (auto _ : state) {
        for (const QString &prefix : typedPrefix)
            benchmark::DoNotOptimize(repository.searchByCategory({.query = prefix}).size());
    }
}

BENCHMARK(fillPanelModel)->Unit(benchmark::kMillisecond);
BENCHMARK(fillFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(typePrefixInPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(typePrefixBurstInPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(typePrefixInState)->Unit(benchmark::kMillisecond);
BENCHMARK(typePrefixFloor)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
