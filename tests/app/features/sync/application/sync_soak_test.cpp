// Hundreds of sync runs against the stateful cloud while every route fails now and then, in the
// ways networks and servers fail (dropped before or after the cloud handled the request, 5xx
// before or after, an answer held past the limit, a body cut short, a connection cut while the
// request goes out), with products, customers, sales and price edits made here between the runs.
// Then clean runs until nothing changes: the cloud holds everything made here exactly once, a sale
// is synced here exactly when the cloud holds it, and nothing here was lost or altered.
#include "support/customer_fixture.h"
#include "support/cutting_relay.h"
#include "support/product_fixture.h"
#include "support/sync_fixture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::RouteFault;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The limit goes to the sync fixture, and drawFault builds its overlong delays on top of it, so a
// changed value moves both together.
constexpr auto requestLimit = 300ms;
constexpr int faultyRuns = 200;

// What this computer made: the ground truth the cloud and the file are checked against.
struct MadeHere
{
    // The customer is remembered by name and not by id, because a local customer's id is replaced
    // once the customer is linked to the cloud. A sale without a customer holds nullopt, which
    // must still be empty at the end.
    struct SaleFacts
    {
        double total;
        qsizetype lines;
        QString productBarcode;
        std::optional<QString> customerName;
    };
    std::map<QString, SaleFacts> sales;
    std::map<QString, double> priceByBarcode; // the last price set here
    // Quantities add up per barcode. The final check reads it with operator[], so a product that
    // was never sold counts as 0.
    std::map<QString, double> soldByBarcode;
    std::map<QString, std::optional<QString>> documentByCustomerName;
};

// Drives the provider through a relay in front of the fake backend, and writes each local change
// twice: to the local repositories and to the ground truth in `made`. A helper that changes one
// without the other makes the final comparison fail.
struct SoakFixture : fixtures::SyncFixture
{
    SoakFixture() : SyncFixture(requestLimit)
    {
        // The provider gets the relay's port instead of the backend's, since only traffic through
        // the relay can be cut while a request goes out. It has to be set before the sign-in,
        // which already runs over this address, and no fault is drawn until later.
        provider().updateConfig(QStringLiteral("https://127.0.0.1:%1").arg(relay.port()));
        EXPECT_TRUE(
            awaitTask(provider().authenticateApi(cloud.account().email, cloud.account().password)));
        // Known to both sides from the start.
        addProduct(cloudProductId, QStringLiteral("UN"), 100000);
        // The row is marked synced directly, so this product starts with nothing to upload. The
        // first price edit then turns it into a pending update, while products made later start as
        // pending creations.
        SQLite::Statement named(database(), "UPDATE product SET sellable_barcode = ?1, "
                                            "sync_status = 'synced' WHERE id = ?2");
        named.bind(1, baseBarcode.toStdString());
        named.bind(2, cloudProductId.toStdString());
        named.exec();
        cloud.products.push_back({{"id", cloudProductId.toStdString()},
                                  {"name", cloudProductId.toStdString()},
                                  {"barcode", baseBarcode.toStdString()},
                                  {"price", 1.0}});
        made.priceByBarcode[baseBarcode] = 1.0;
    }

    // Makes a product that the cloud has not seen. The counter is padded to eight digits, so the
    // first barcode is 7890000000001 and cannot collide with the base barcode, which ends in zero.
    // The final stock check relies on the 1000 set here.
    void newProduct()
    {
        const QString barcode =
            QStringLiteral("78900%1").arg(++m_products, 8, 10, QLatin1Char('0'));
        ProductFields fields = sampleProductFields();
        fields.id = QStringLiteral("local-product-%1").arg(m_products);
        fields.name = QStringLiteral("Produto %1").arg(m_products);
        fields.barcode = barcode;
        fields.code = QString();
        fields.stock = 1000;
        fields.price = 2.0;
        fields.syncStatus = QStringLiteral("pending_create");
        catalog.saveProduct(Product(fields));
        made.priceByBarcode[barcode] = 2.0;
    }

    // Sets a price from 1.00 to 9.99: a draw of 0 gives 1.00 and a draw of 899 gives 9.99. Only
    // the last edit of a product stays in the ground truth.
    void editPrice(QRandomGenerator &random)
    {
        const Product product = randomProduct(random);
        const double price = 1.0 + double(random.bounded(900)) / 100.0;
        // A product still waiting to be created keeps that status. Marking it as an update would
        // ask the cloud to change something it may not have yet.
        const QString status = product.syncStatus() == QStringLiteral("synced")
                                   ? QStringLiteral("pending_update")
                                   : product.syncStatus();
        catalog.updateProductPreservingStock(
            product.copyWith({.price = price, .syncStatus = status}), product.stock());
        made.priceByBarcode[product.barcode()] = price;
    }

    // About half of the customers get an 11-digit document, such as 10000000001 for the first, and
    // the others get none. Both ways of recognising a customer after a lost answer are exercised
    // like this.
    void newCustomer(QRandomGenerator &random)
    {
        const int number = ++m_customers;
        const QString name = QStringLiteral("Cliente %1").arg(number);
        std::optional<QString> document;
        if (random.bounded(2) == 0)
            document = QStringLiteral("%1").arg(10000000000LL + number, 11, 10, QLatin1Char('0'));
        customers.saveCustomer(fixtures::sampleCustomer(
            QStringLiteral("local-customer-%1").arg(number), name, [&](CustomerFields &f) {
                f.cpfCnpj = document;
                f.phone = QStringLiteral("(11) 9%1").arg(number, 8, 10, QLatin1Char('0'));
            }));
        made.documentByCustomerName[name] = document;
    }

    // Sells one to three units of one product at its current price, paid in full with one cash
    // payment. At 2.50, three units give a total and a payment of 7.50. The price is copied into
    // the sale, so later edits must not alter it.
    void newSale(QRandomGenerator &random)
    {
        // Four padded digits keep text order equal to creation order, and the final list
        // comparison relies on sorted ids. With at most two sales per run, 200 runs stay far below
        // 9999.
        const QString id = QStringLiteral("sale-%1").arg(++m_sales, 4, 10, QLatin1Char('0'));
        const Product product = randomProduct(random);
        const int quantity = 1 + int(random.bounded(3));
        SaleFields sale = fixtures::counterSale(id);
        sale.items = {fixtures::saleLine(id, id + QStringLiteral("-i1"), product.id(),
                                         product.name(), quantity, product.price())};
        sale.totalAmount = quantity * product.price();
        sale.paidAmount = sale.totalAmount;
        sale.payments = {fixtures::salePaymentOf(id + QStringLiteral("-p1"), PaymentMethod::cash,
                                                 sale.totalAmount)};
        std::optional<QString> customerName;
        const QList<Customer> listed = customers.listForManagement();
        // The empty check comes first, so no index is drawn from an empty list. Once customers
        // exist, about one sale in three names one.
        if (!listed.isEmpty() && random.bounded(3) == 0) {
            const Customer &customer = listed[qsizetype(random.bounded(int(listed.size())))];
            sale.customerId = customer.id();
            sale.customerName = customer.name();
            sale.customerDocument = customer.cpfCnpj();
            customerName = customer.name();
        }
        save(sale);
        // The 1 is the number of sale lines, not the quantity sold, which goes to soldByBarcode.
        made.sales[id] = {sale.totalAmount, 1, product.barcode(), customerName};
        made.soldByBarcode[product.barcode()] += quantity;
    }

    // Looks products up by barcode each time, because a product made here can change its id when
    // the cloud takes it. The base product keeps the list from being empty, so the index drawn
    // below has a range.
    Product randomProduct(QRandomGenerator &random)
    {
        QStringList ids = catalog.activeProductIdsWithBarcode(baseBarcode);
        for (int i = 1; i <= m_products; ++i)
            ids += catalog.activeProductIdsWithBarcode(
                QStringLiteral("78900%1").arg(i, 8, 10, QLatin1Char('0')));
        return *catalog.getProductById(ids[qsizetype(random.bounded(int(ids.size())))]);
    }

    // One route of the run, failing in one way, drawn from the generator.
    void drawFault(QRandomGenerator &random)
    {
        // Both the cloud's faults and the relay's cut are reset first, so a run never inherits the
        // failure of an earlier one. The largest qint32 stands for no cut, and three runs in ten
        // stay without a fault.
        cloud.clearFaults();
        relay.cutRequestsAfter(std::numeric_limits<qint32>::max());
        if (random.bounded(10) < 3)
            return;
        static const std::vector<std::pair<QString, QString>> routes = {
            {"GET", "/api/v1/products/units/"},  {"GET", "/api/v1/products/categories/"},
            {"POST", "/api/v1/products/units/"}, {"POST", "/api/v1/products/categories/"},
            {"POST", "/api/v1/products/"},       {"PUT", "/api/v1/products/"},
            {"GET", "/api/v1/products/"},        {"GET", "/api/v1/clients/"},
            {"POST", "/api/v1/clients/"},        {"POST", "/api/v1/sales/"},
        };
        // Kinds 0 to 5 are faults of one route in the cloud. Kind 6 belongs to the relay and hits
        // whichever request reaches the cut point, so it returns before a route is drawn.
        const int kind = int(random.bounded(7));
        if (kind == 6) {
            ++faultCounts["connection cut while sending"];
            relay.cutRequestsAfter(300 + random.bounded(3000));
            return;
        }
        auto [method, path] = routes[std::size_t(random.bounded(int(routes.size())))];
        // The id is read at this moment. If the chosen product is not updated in this run, the
        // fault is set but no request meets it.
        if (method == QStringLiteral("PUT")) // one product's own address
            path += randomProduct(random).id() + u'/';
        RouteFault fault;
        switch (kind) {
        case 0:
            fault.drop = RouteFault::Drop::beforeStoring;
            ++faultCounts["dropped before handling"];
            break;
        case 1:
            // The cloud has kept the data but the client gets no answer, so the next run sends it
            // again. This is the case that would leave duplicates if a repeated upload were not
            // recognised.
            fault.drop = RouteFault::Drop::afterStoring;
            ++faultCounts["dropped after handling"];
            break;
        case 2:
            fault.status = 500 + int(random.bounded(4));
            ++faultCounts["5xx before handling"];
            break;
        case 3:
            fault.status = 500 + int(random.bounded(4));
            fault.statusAfterStoring = true;
            ++faultCounts["5xx after handling"];
            break;
        case 4:
            // The delay lies between 350 and 549 ms, always past the 300 ms limit. The wait before
            // the clean runs has to stay longer than this upper end.
            fault.delay = requestLimit + std::chrono::milliseconds(50 + random.bounded(200));
            ++faultCounts["held past the limit"];
            break;
        case 5:
            fault.cutBodyAfterBytes = qsizetype(random.bounded(20));
            ++faultCounts["body cut short"];
            break;
        }
        // Updates are counted under one shared name, since their paths differ by product id and
        // would give a line for each product.
        ++routeCounts[(method + u' ' +
                       (method == QStringLiteral("PUT") ? QStringLiteral("/api/v1/products/<id>/")
                                                        : path))
                          .toStdString()];
        cloud.setFault(method, path, fault);
    }

    const QString cloudProductId = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
    const QString baseBarcode = QStringLiteral("7890000000000");
    // The base class, and with it the backend, is built before this member, so the port is known
    // here. The relay in turn exists before the constructor body hands its port to the provider.
    fixtures::CuttingRelay relay{backend.port()};
    MadeHere made;
    // Counted when a fault is drawn, not when a request meets it, so these totals can exceed the
    // failed runs.
    std::map<std::string, int> faultCounts;
    std::map<std::string, int> routeCounts;

private:
    int m_products = 0;
    int m_customers = 0;
    int m_sales = 0;
};

TEST(SyncSoak, AfterHundredsOfFaultyRunsTheCloudHoldsEverythingMadeHereExactlyOnce)
{
    SoakFixture fixture;
    // The fixed seed repeats the same stream of numbers in each execution. One draw added or
    // removed anywhere shifts the choices after it.
    QRandomGenerator random(20261227);
    int failedRuns = 0;
    for (int run = 0; run < faultyRuns; ++run) {
        SCOPED_TRACE(run);
        // Products and customers come before sales, so a sale can already use what was made in the
        // same run. The fault is drawn last, just before the sync it applies to.
        if (random.bounded(5) == 0)
            fixture.newProduct();
        if (random.bounded(6) == 0)
            fixture.editPrice(random);
        if (random.bounded(8) == 0)
            fixture.newCustomer(random);
        for (int i = int(random.bounded(3)); i > 0; --i)
            fixture.newSale(random);
        fixture.drawFault(random);
        // A failed run is expected here and only counted. What must hold after it is checked
        // below.
        if (!awaitTask(fixture.provider().syncAll()).isSuccess)
            ++failedRuns;
        const QStringList synced = fixture.syncedSales();
        // Only one direction can be required between faulty runs. A sale marked synced must be in
        // the cloud, but the cloud may hold one still pending here because its answer was lost.
        for (const QString &id : synced)
            ASSERT_TRUE(fixture.cloud.sales.contains(id.toStdString()))
                << id.toStdString() << " is marked sent but the cloud lacks it";
    }

    fixture.cloud.clearFaults();
    fixture.relay.cutRequestsAfter(std::numeric_limits<qint32>::max());
    // The 600 ms wait outlasts the longest hold of 549 ms.
    QTest::qWait(int((requestLimit + 300ms).count())); // late answers of held requests are gone
    int cleanRuns = 0;
    for (; cleanRuns < 10; ++cleanRuns) {
        const SyncResult clean = awaitTask(fixture.provider().syncAll());
        // Success alone does not mean quiet: a run can succeed while something still waits, so
        // pending sales and pending products must be gone too.
        if (clean.isSuccess && clean.waiting.isEmpty() &&
            fixture.provider().pendingSalesCount() == 0 &&
            fixture.catalog.getPendingSyncProducts().isEmpty())
            break;
    }
    // Two more runs must stay successful with nothing waiting, which shows that the quiet state
    // lasts.
    for (int extra = 0; extra < 2; ++extra) {
        const SyncResult after = awaitTask(fixture.provider().syncAll());
        EXPECT_TRUE(after.isSuccess) << after.error.value_or(QString()).toStdString();
        EXPECT_TRUE(after.waiting.isEmpty()) << after.waiting.join(u'\n').toStdString();
    }
    std::cout << "[ soak     ] " << faultyRuns << " faulty runs, " << failedRuns << " failed, "
              << cleanRuns + 1 << " clean run(s) until quiet; " << fixture.made.sales.size()
              << " sales, " << fixture.made.priceByBarcode.size() << " products, "
              << fixture.made.documentByCustomerName.size() << " customers made here\n";
    for (const auto &[kind, count] : fixture.faultCounts)
        std::cout << "[ soak     ] fault " << kind << ": " << count << '\n';
    for (const auto &[route, count] : fixture.routeCounts)
        std::cout << "[ soak     ] route " << route << ": " << count << '\n';

    // Sales: each made here is in the cloud once (kept per external_id) and synced here, with its
    // lines and total as sold.
    EXPECT_EQ(fixture.cloud.sales.size(), fixture.made.sales.size());
    QStringList madeIds;
    for (const auto &[id, facts] : fixture.made.sales) {
        madeIds.append(id);
        const auto held = fixture.cloud.sales.find(id.toStdString());
        ASSERT_NE(held, fixture.cloud.sales.end()) << id.toStdString();
        EXPECT_EQ(held->second["items"].size(), std::size_t(facts.lines));
        const std::optional<Sale> stored = fixture.sales.getSaleById(id);
        ASSERT_TRUE(stored.has_value()) << id.toStdString();
        EXPECT_DOUBLE_EQ(stored->totalAmount(), facts.total);
        EXPECT_EQ(stored->items().size(), facts.lines);
        EXPECT_EQ(stored->customerName(), facts.customerName);
    }
    EXPECT_EQ(fixture.syncedSales(), madeIds);

    // Products: each barcode once in the cloud, under the id the product has here, with the last
    // price set here; the stock here is what was sold from it.
    for (const auto &[barcode, price] : fixture.made.priceByBarcode) {
        SCOPED_TRACE(barcode.toStdString());
        std::vector<Json> held;
        for (const Json &product : fixture.cloud.products)
            if (product.value("barcode", "") == barcode.toStdString())
                held.push_back(product);
        // No match means that the product was lost, and two mean that a repeated creation was
        // stored twice.
        ASSERT_EQ(held.size(), 1u);
        const QStringList local = fixture.catalog.activeProductIdsWithBarcode(barcode);
        ASSERT_EQ(local, QStringList{QString::fromStdString(held[0]["id"])});
        const Product product = *fixture.catalog.getProductById(local[0]);
        EXPECT_DOUBLE_EQ(product.price(), price);
        // The base product started with 100000 in stock instead of 1000, so the formula below does
        // not fit it. For the others, 7 units sold must leave 993.
        if (barcode != fixture.baseBarcode) {
            EXPECT_DOUBLE_EQ(held[0]["price"].get<double>(), price);
            EXPECT_DOUBLE_EQ(product.stock(), 1000 - fixture.made.soldByBarcode[barcode]);
        }
    }

    // Customers whose sales went: once in the cloud (by document, or by the backend id kept
    // here), once here, linked.
    QSet<QString> sold;
    for (const auto &[id, facts] : fixture.made.sales)
        if (facts.customerName)
            sold.insert(*facts.customerName);
    for (const auto &[name, document] : fixture.made.documentByCustomerName) {
        SCOPED_TRACE(name.toStdString());
        std::vector<Json> held;
        for (const Json &client : fixture.cloud.clients)
            if (client.value("name", "") == name.toStdString())
                held.push_back(client);
        int local = 0;
        for (const Customer &customer : fixture.customers.listForManagement())
            local += customer.name() == name ? 1 : 0;
        EXPECT_EQ(local, 1);
        if (!sold.contains(name)) {
            // A customer without a sale may or may not have reached the cloud, but must not be
            // there twice.
            EXPECT_LE(held.size(), 1u);
            continue;
        }
        ASSERT_EQ(held.size(), 1u);
        const QString cloudId = QString::fromStdString(held[0]["id"]);
        // Linking replaces the local id with the cloud's, while originalId keeps the one given
        // here. Finding the customer under the cloud id proves that the link was stored.
        const std::optional<Customer> linked = fixture.customers.getCustomerById(cloudId);
        ASSERT_TRUE(linked.has_value());
        EXPECT_TRUE(linked->originalId().value_or(QString()).startsWith("local-customer-"));
        EXPECT_EQ(linked->cpfCnpj(), document);
    }
}

} // namespace
} // namespace pellacorda
