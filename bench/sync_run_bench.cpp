// How long one step of a sync run holds the event loop, against the floor of the same SQL done
// bare: a shop of 100,000 local products downloads 4,000 products from the backend and sends
// 1,000 pending sales. The run awaits the network between steps; what it does in between, on the
// UI thread, is what a till waiting on it would feel.
#include "bench_timing.h"
#include "core/config/preferences_store.h"
#include "core/network/authenticated_http_client.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/transaction_guard.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "features/sync/infrastructure/http_sync_remote_data_source.h"
#include "features/sync/infrastructure/local_sync_session_store.h"
#include "support/await_task.h"
#include "support/fake_cloud.h"
#include "support/fake_session_protector.h"
#include "support/unattended_activity_checker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <map>

namespace pellacorda {
namespace {

constexpr int localProducts = 100000;
constexpr int downloadedProducts = 4000;
constexpr int pendingSales = 1000;

using fixtures::awaitTask;
using Json = nlohmann::ordered_json;

// Local products carry ids of the backend's form, as products that came from it do.
QString productId(int number)
{
    // Puts the number into the first eight digits as padded hexadecimal: 99,999 becomes
    // `0001869f-0000-4000-8000-000000000000`. Each number thus has its own id, and a sale can name
    // a product without a lookup.
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(number, 8, 16, QLatin1Char('0'));
}

// The program's objects over one database file and the fake cloud.
struct Shop
{
    Shop()
    {
        // By this point the members are already built. The steps below depend on their order: the
        // catalogue and the open cash session have to be there before the sales that use them are
        // saved.
        fixtures::FakeBackend::trustTestAuthority();
        database.database();
        operatorSession.initialize();
        operatorSession.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
        fillCatalog();
        insertRow(database, "cash_session",
                  CashSession({.id = QStringLiteral("cx-1"),
                               .operatorId = QStringLiteral("adm-1"),
                               .operatorName = QStringLiteral("Ana"),
                               .openedAt = systemClock()(),
                               .initialAmount = 100,
                               .status = CashSessionStatus::open})
                      .toMap());
        for (int i = 0; i < pendingSales; ++i)
            sales.saveSaleWithOpenCash(saleNumber(i));
        // The products sold are the backend's already; only the sales wait.
        database.database().exec("UPDATE product SET sync_status = 'synced'");
        // The random ids are drawn once, here, so the first run meets 4,000 products the shop does
        // not have and the second meets the same ones already stored.
        for (int i = 0; i < downloadedProducts; ++i) {
            cloud.products.push_back(
                {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                 {"name", bench::numbered("Produto da nuvem ", i)},
                 {"price", 4.5},
                 {"stock", 10}});
        }
        // The 4,000 products thus take 20 pages to download.
        cloud.pageSize = 200;
    }

    void fillCatalog()
    {
        TransactionGuard transaction(database.database());
        // The stock of 1,000,000 leaves plenty for the sales, which take one unit per line.
        SQLite::Statement insert(database.database(), R"sql(
            INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name,
                                 stock_quantity, sync_status, created_date)
            VALUES (?, ?, '', 3.0, 'UN', 1000000, 'synced', '2026-01-01T08:00:00.000')
        )sql");
        for (int i = 0; i < localProducts; ++i) {
            insert.bind(1, productId(i).toStdString());
            insert.bind(2, bench::numbered("Produto ", i));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }

    Sale saleNumber(int number)
    {
        const QString id = QStringLiteral("sale-%1").arg(number);
        QList<SaleItem> items;
        // Successive lines step through the catalogue seven products at a time: sale 0 takes
        // products 0, 7 and 14, sale 1 takes 21, 28 and 35. The last line of sale 999 reaches
        // 2,999 * 7 = 20,993, so the 3,000 lines name 3,000 different products and the remainder
        // does not wrap. Three lines at 3 make the total and the payment of 9.
        for (int line = 0; line < 3; ++line) {
            items.append(SaleItem({.id = id + QStringLiteral("-i%1").arg(line),
                                   .saleId = id,
                                   .productId = productId((number * 3 + line) * 7 % localProducts),
                                   .productName = QStringLiteral("Produto"),
                                   .unitPrice = 3,
                                   .quantity = 1,
                                   .totalPrice = 3}));
        }
        return Sale(
            {.id = id,
             .operatorId = QStringLiteral("adm-1"),
             .operatorName = QStringLiteral("Ana"),
             .userId = QStringLiteral("adm-1"),
             .items = items,
             .totalAmount = 9,
             .payments = {SalePayment(
                 {.id = id + QStringLiteral("-p"), .method = PaymentMethod::cash, .value = 9})},
             .paidAmount = 9,
             .createdAt = systemClock()()});
    }

    // Every sale waits again and the backend forgets them, so each run sends the 1,000.
    void resetSales()
    {
        database.database().exec("UPDATE sale SET sync_status = 'pending_sync'");
        cloud.sales.clear();
    }

    // Members are built in this order and destroyed in reverse, so the folder outlasts the
    // database and the preferences kept in it.
    QTemporaryDir folder;
    DatabaseService database{folder.filePath(QStringLiteral("pellacordadesktop.db"))};
    PreferencesStore preferences{folder.filePath(QStringLiteral("preferences.ini"))};
    LocalAccessModeStore accessModes{preferences};
    OperatorSessionProvider operatorSession{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessModes};
    fixtures::FakeSessionProtector protector;
    SqliteAuthRepository accounts{database, protector};
    fixtures::UnattendedActivityChecker activity;
    SqliteStockLedger stock{database};
    SqliteSaleRepository sales{database, stock, activity};
    BackgroundReader reads{database};
    SqliteSalesHistoryReader salesHistory{database, reads};
    SqliteCatalogRepository catalog{database};
    SqliteCustomerRepository customers{database};
    SqliteIssuerRepository issuers{database};
    fixtures::FakeBackend backend;
    fixtures::FakeCloud cloud{backend};
    LocalSyncSessionStore sessionStore{preferences, protector};
    HttpAuthRemoteDataSource auth;
    // Empty until `main` fills it, because the provider is built from the members of a finished
    // Shop. The client's callbacks go through this pointer, so no request may pass through the
    // client before then.
    std::unique_ptr<SyncProvider> provider;
    // The callbacks read the provider's configuration at the time of each call, so a refreshed
    // token is used without rebuilding the client. They capture `this`, so a Shop has to stay
    // where it was built.
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{
        [this] { return provider->config().authToken(); },
        [this] { return provider->config().refreshToken(); },
        [this] { return provider->config().branchOwnerId(); },
        [] { return std::optional<QString>(QStringLiteral("device-1")); },
        [] { return QStringLiteral("caixa-01"); },
        [this] { provider->clearSession(); },
        [this](const QString &token) { provider->updateAccessToken(token); },
    }};
    FileExchangeService files;
    HttpSyncRemoteDataSource remote{client, files};
};

// The longest stretch the event loop was held, per step of the run: each stretch counts for the
// step that was under way when it began, the one whose work held the loop.
std::map<QString, double> longestHoldsOfARun(Shop &shop)
{
    std::map<QString, double> holds;
    QElapsedTimer sinceLastTurn;
    QTimer turn;
    // With an interval of 0 the timer fires on each turn of the event loop, so the time since the
    // last firing is how long the loop was held.
    turn.setInterval(0);
    const auto currentStep = [&shop] {
        return shop.provider->progressMessage().value_or(QStringLiteral("(end of the run)"));
    };
    // Read before the run starts, when no message need be set, so a first stretch may be counted
    // under the same label as the last one.
    QString step = currentStep();
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const double ms = double(sinceLastTurn.nsecsElapsed()) / 1e6;
        sinceLastTurn.restart();
        // `step` still holds what was read at the previous turn, and is renewed only after the
        // charge. If a turn sees step A and 40 ms of work then switches the message to B, the next
        // turn books the 40 ms under A. A step not seen before starts from 0, which is what the
        // map inserts.
        holds[step] = std::max(holds[step], ms);
        step = currentStep();
    });
    sinceLastTurn.start();
    turn.start();
    const SyncResult result = awaitTask(shop.provider->syncAll());
    turn.stop();
    // A failed run is only reported; the stretches measured up to then are still returned.
    if (!result.isSuccess)
        std::printf("the run failed: %s\n", qPrintable(result.error.value_or(QString())));
    return holds;
}

// The floors: what the two big synchronous steps do, as bare SQL in one go.
double bareCatalogWrite(Shop &shop)
{
    const bench::Stopwatch stopwatch;
    TransactionGuard transaction(shop.database.database());
    // `main` calls this after both runs, so after a successful sync the ids are stored already and
    // the upsert takes its update branch, as the second run does.
    SQLite::Statement upsert(shop.database.database(), R"sql(
        INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name,
                             stock_quantity, sync_status, created_date)
        VALUES (?, ?, '', 4.5, 'UN', 10, 'synced', '2026-01-01T08:00:00.000')
        ON CONFLICT(id) DO UPDATE SET sellable_name = excluded.sellable_name,
                                      sellable_price = excluded.sellable_price
    )sql");
    for (const Json &product : shop.cloud.products) {
        upsert.bind(1, product["id"].get<std::string>());
        upsert.bind(2, product["name"].get<std::string>());
        upsert.exec();
        upsert.reset();
    }
    transaction.commit();
    return stopwatch.seconds() * 1000;
}

double barePendingSalesRead(Shop &shop)
{
    const bench::Stopwatch stopwatch;
    SQLite::Database &db = shop.database.database();
    SQLite::Statement salesQuery(
        db, "SELECT * FROM sale WHERE sync_status = 'pending_sync' ORDER BY created_date ASC");
    // The two child queries are compiled once and reused for each sale. `ORDER BY rowid` gives the
    // lines in the order of their row numbers.
    SQLite::Statement itemsQuery(db, "SELECT * FROM sale_item WHERE sale_id = ? ORDER BY rowid");
    SQLite::Statement paymentsQuery(db, "SELECT * FROM payment WHERE sale_id = ? ORDER BY rowid");
    // Adds up the columns of the child rows, so a read that found nothing can be told apart from a
    // fast one. With three lines and one payment per sale, 1,000 sales give 4,000 child rows.
    long columns = 0;
    while (salesQuery.executeStep()) {
        const std::string id = salesQuery.getColumn("id").getString();
        for (SQLite::Statement *lines : {&itemsQuery, &paymentsQuery}) {
            lines->bind(1, id);
            while (lines->executeStep())
                columns += lines->getColumnCount();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this has to come before the next sale.
            lines->reset();
        }
    }
    if (columns == 0)
        std::printf("no pending sale was read\n");
    return stopwatch.seconds() * 1000;
}

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    using namespace pellacorda;
    QCoreApplication application(argc, argv);
    std::printf("preparing %d local products, %d pending sales and %d products to download...\n",
                localProducts, pendingSales, downloadedProducts);
    Shop shop;
    // The one `remote` object fills three slots. The client is built without an address and gets
    // it through `onConfigChanged`, which is why the configuration is updated before the sign-in.
    shop.provider = std::make_unique<SyncProvider>(SyncProviderDependencies{
        .operatorSession = shop.operatorSession,
        .auth = shop.auth,
        .accounts = shop.accounts,
        .catalog = shop.catalog,
        .customers = shop.customers,
        .issuers = shop.issuers,
        .remote = shop.remote,
        .multiBranch = shop.remote,
        .branches = shop.remote,
        .sales = shop.sales,
        .salesHistory = shop.salesHistory,
        .sessionStore = shop.sessionStore,
        .files = shop.files,
        .onConfigChanged =
            [&shop](const SyncConfig &config) { shop.client.updateBaseUrl(config.baseUrl()); },
        .defaultBaseUrl = shop.backend.baseAddress(),
    });
    shop.provider->updateConfig(shop.backend.baseAddress());
    // The runs need a signed-in session, so a refusal ends the program with exit code 1.
    if (!awaitTask(shop.provider->authenticateApi(shop.cloud.account().email,
                                                  shop.cloud.account().password))) {
        std::printf("the fake cloud refused the sign-in\n");
        return 1;
    }

    // The first run inserts the downloaded products, the second updates them.
    for (const char *run : {"first run (products new here)", "second run (products known)"}) {
        shop.resetSales();
        const std::map<QString, double> holds = longestHoldsOfARun(shop);
        std::printf("%s, longest hold of the event loop per step:\n", run);
        // The steps come out in the map's sorted order of their names, not in the order they ran.
        for (const auto &[step, ms] : holds)
            std::printf("  %-40s %8.1f ms\n", qPrintable(step), ms);
    }
    // The comma operator resets the sales before the bare read, which would otherwise find none
    // pending after a successful run. The two floors may be evaluated in either order; each
    // carries its own stopwatch, so neither time includes the other.
    std::printf("floors of the same SQL done bare: writing %d products %.1f ms, reading %d "
                "pending sales with lines and payments %.1f ms\n",
                downloadedProducts, bareCatalogWrite(shop), pendingSales,
                (shop.resetSales(), barePendingSalesRead(shop)));
    return 0;
}
