// The catalog screens on a shop's catalog as a user meets them: the sale screen's panel and the
// products tab each answering a keystroke of "a … arroz" with its model and first screenful
// painted, on 100,000 and on 1,000,000 products, and the products tab opened with its rows. Each
// beside its floor measured in the same run: the same texts scanned bare over the folded names
// held in memory.
#include "bench/bench_catalog.h"
#include "bench/ratio_reporter.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/application/product_management_provider.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/catalog_view.h"
#include "features/catalog/ui/product_management_screen.h"
#include "support/await_task.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace pellacorda {
namespace {

using bench::floorSuffix;

const QStringList typedPrefix = {"a", "ar", "arr", "arro", "arroz"};

// A catalog, an administrator's session and the two screens over it, built once per size.
class Shop
{
public:
    template <int size> static Shop &ofSize()
    {
        static Shop &shop = *shops().emplace_back(new Shop(size));
        return shop;
    }
    // Every shop made, closed before the application ends (its widgets need it).
    static std::vector<std::unique_ptr<Shop>> &shops()
    {
        static std::vector<std::unique_ptr<Shop>> made;
        return made;
    }

    int size() const { return m_size; }
    CatalogProvider &catalog() { return m_catalog; }
    CatalogView &panel() { return m_panel; }

    // The products tab as the shell shows it: a new screen, its rows loaded and painted.
    std::unique_ptr<ProductManagementScreen> openProductsTab()
    {
        auto screen = std::make_unique<ProductManagementScreen>(m_catalog, ProductFormContext{});
        screen->resize(1200, 800);
        screen->show();
        settle(*screen);
        return screen;
    }

    // Lets the screen's reload run to its end and paints what it shows.
    static void settle(ProductManagementScreen &screen)
    {
        do
            QCoreApplication::processEvents();
        while (screen.provider().isLoading());
        screen.repaint();
    }

private:
    explicit Shop(int size)
        : m_size(size)
        , m_service(m_folder.filePath(QStringLiteral("pellacordadesktop.db")))
        , m_repository(m_service)
        , m_administrator(m_folder.filePath(QStringLiteral("preferences.ini")))
        , m_catalog(m_administrator.session, m_repository)
        , m_favorites(m_administrator.preferences)
        , m_panel(m_catalog, m_favorites, nullptr, [](const Product &) {})
    {
        bench::fillCatalog(m_service, size);
        m_panel.resize(1000, 700);
        m_panel.setPresentation(CatalogPresentation::supermarket);
        m_panel.show();
        fixtures::awaitTask(m_catalog.loadCatalog(true));
    }

    int m_size;
    QTemporaryDir m_folder;
    DatabaseService m_service;
    SqliteCatalogRepository m_repository;
    bench::AdministratorSession m_administrator;
    CatalogProvider m_catalog;
    PreferencesProductFavoritesStore m_favorites;
    CatalogView m_panel;
};

// Five keystrokes in the sale screen's search field: the catalog state's search, the panel's
// model and the rows on screen painted.
void typeInPanel(benchmark::State &state, Shop &shop)
{
    for (auto _ : state) {
        for (const QString &prefix : typedPrefix) {
            fixtures::awaitTask(shop.catalog().search(prefix));
            shop.panel().repaint();
        }
    }
    state.counters["shown"] = double(shop.panel().model().rowCount());
}

// The same five texts scanned bare over the catalog's folded names held in memory.
void foldedNamesFloor(benchmark::State &state, int size)
{
    std::vector<QString> folded;
    folded.reserve(size_t(size));
    for (int number = 0; number < size; ++number)
        folded.push_back(normalizeProductSearch(bench::nameOf(number)));
    for (auto _ : state) {
        int found = 0;
        for (const QString &prefix : typedPrefix) {
            for (const QString &name : folded)
                found += name.contains(prefix) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

void openProductsTab(benchmark::State &state)
{
    Shop &shop = Shop::ofSize<100000>();
    for (auto _ : state)
        benchmark::DoNotOptimize(shop.openProductsTab().get());
}

// Opening the tab lists every active product: one bare pass over the folded names.
void openProductsTabFloor(benchmark::State &state)
{
    std::vector<QString> folded;
    for (int number = 0; number < 100000; ++number)
        folded.push_back(normalizeProductSearch(bench::nameOf(number)));
    for (auto _ : state) {
        int found = 0;
        for (const QString &name : folded)
            found += name.contains(QString()) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

// Five keystrokes in the products tab's "Buscar produto".
void typeInProductsTab(benchmark::State &state)
{
    Shop &shop = Shop::ofSize<100000>();
    const std::unique_ptr<ProductManagementScreen> screen = shop.openProductsTab();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("products_search_field"));
    for (auto _ : state) {
        for (const QString &prefix : typedPrefix) {
            field->setText(prefix);
            Shop::settle(*screen);
        }
    }
    state.counters["listed"] = double(screen->provider().products().size());
}

const char *const panelName = "the panel, keystrokes of \"a … arroz\", 100,000";
const char *const panelMillionName = "the panel, keystrokes of \"a … arroz\", 1,000,000";
const char *const openTabName = "the products tab opened with its rows, 100,000";
const char *const tabTypingName = "the products tab, keystrokes in \"Buscar produto\", 100,000";

void registerBenchmarks()
{
    const auto add = [](const std::string &name, auto function, auto... arguments) {
        return bench::registerRepeated(name, function, arguments...);
    };
    add(std::string(panelName) + floorSuffix, foldedNamesFloor, 100000);
    add(panelName, [](benchmark::State &state) { typeInPanel(state, Shop::ofSize<100000>()); });
    add(std::string(openTabName) + floorSuffix, openProductsTabFloor);
    add(openTabName, openProductsTab);
    add(std::string(tabTypingName) + floorSuffix, foldedNamesFloor, 100000);
    add(tabTypingName, typeInProductsTab);
    add(std::string(panelMillionName) + floorSuffix, foldedNamesFloor, 1000000)->Repetitions(3);
    add(panelMillionName, [](benchmark::State &state) {
        typeInPanel(state, Shop::ofSize<1000000>());
    })->Repetitions(3);
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    pellacorda::registerBenchmarks();
    const int steps = int(pellacorda::typedPrefix.size());
    const int exitCode = pellacorda::bench::runWithRatios(argc, argv,
                                                          {{pellacorda::panelName, steps},
                                                           {pellacorda::panelMillionName, steps},
                                                           {pellacorda::tabTypingName, steps}});
    pellacorda::Shop::shops().clear();
    return exitCode;
}
