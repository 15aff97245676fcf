// Peak resident memory of the catalog screens on a shop's catalog, as the program holds them: the
// file is written by a child process first, so its writing does not count; then the sale screen's
// panel and the products tab are opened on it and "a" is typed into both searches.
//
//     catalog_memory_bench [products]      (100,000 by default)
#include "bench/bench_catalog.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/application/product_management_provider.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/ui/catalog_view.h"
#include "features/catalog/ui/product_management_screen.h"
#include "support/await_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace pellacorda {
namespace {

// "VmHWM" (the peak) or "VmRSS" (now) of this process, in megabytes.
double residentMegabytes(const char *field)
{
    // Exists on Linux only; elsewhere the result is 0. The file reports a size of 0, so it is read
    // whole instead of line by line until atEnd(), which would be true at once.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The value is in kB: "VmRSS:", a tab and "204800 kB" gives 204800 / 1024 = 200 MB.
        // Skipping one character past the field name works with or without its colon.
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

int measure(const QString &databasePath, int size)
{
    QTemporaryDir folder;
    DatabaseService service(databasePath);
    SqliteCatalogRepository repository(service);
    bench::AdministratorSession administrator(folder.filePath(QStringLiteral("preferences.ini")));
    CatalogProvider catalog(administrator.session, repository);
    PreferencesProductFavoritesStore favorites(administrator.preferences);
    // Taken with the database open but before the index and the screens exist, so it is the base
    // to compare the peak with.
    const double before = residentMegabytes("VmRSS:");

    QElapsedTimer clock;
    clock.start();
    CatalogView panel(catalog, favorites, nullptr, [](const Product &) {});
    panel.resize(1000, 700);
    panel.setPresentation(CatalogPresentation::touch);
    panel.show();
    fixtures::awaitTask(catalog.loadCatalog(true));
    // repaint() draws before it returns, so the painting falls within the time read next.
    // restart() returns the elapsed time and starts again from zero, so the three times don't
    // overlap.
    panel.repaint();
    const qint64 panelOpened = clock.restart();

    ProductManagementScreen screen(catalog, ProductFormContext{});
    screen.resize(1200, 800);
    screen.show();
    // Handles events once before asking isLoading(), so a load that starts from a queued event is
    // waited for too.
    do
        QCoreApplication::processEvents();
    while (screen.provider().isLoading());
    screen.repaint();
    const qint64 tabOpened = clock.restart();

    fixtures::awaitTask(catalog.search(QStringLiteral("a")));
    panel.repaint();
    // Found by object name: findChild gives null if the field is renamed. setText emits
    // textChanged but not textEdited, so the screen has to listen to the former for the search to
    // start.
    screen.findChild<QLineEdit *>(QStringLiteral("products_search_field"))
        ->setText(QStringLiteral("a"));
    do
        QCoreApplication::processEvents();
    while (screen.provider().isLoading());
    screen.repaint();
    const qint64 searched = clock.restart();

    std::printf("products: %d\n", size);
    std::printf("panel opened (index built, best sellers first): %lld ms\n", panelOpened);
    std::printf("products tab opened with its rows: %lld ms\n", tabOpened);
    std::printf("\"a\" typed in both searches: %lld ms (%lld listed)\n", searched,
                qint64(screen.provider().products().size()));
    std::printf("resident memory before the screens: %.1f MB\n", before);
    // Read last, as the peak covers the whole life of this process up to now, start-up included.
    std::printf("peak resident memory: %.1f MB\n", residentMegabytes("VmHWM:"));
    return 0;
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which picks the platform then. The child process
    // inherits it, and a value the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The child's branch: this program started again with --fill, the path and the product count,
    // four arguments with the program's name. It returns before any screen is made.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--fill")) {
        pellacorda::DatabaseService service(arguments.at(2));
        pellacorda::bench::fillCatalog(service, arguments.at(3).toInt());
        return 0;
    }
    // Text that isn't a number becomes 0, which measures an empty catalog.
    const int size = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pellacordadesktop.db"));
    // Waits for the child to end. A child that can't start or crashes gives a negative result, so
    // it is caught here as well. The folder belongs to this process and outlives the measurement.
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--fill"), path, QString::number(size)}) != 0) {
        std::fprintf(stderr, "could not write the catalog\n");
        return 1;
    }
    return pellacorda::measure(path, size);
}
