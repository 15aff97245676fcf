// Sync runs whose product or customer creation ended without a readable answer, and runs in which
// one item cannot go: the next run finds in the cloud what the lost answer created instead of
// creating it again, and one item that waits holds back only itself and the sales that need it.
#include "support/customer_fixture.h"
#include "support/product_fixture.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::RouteFault;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The fixture hands this limit to SyncFixture, and two other times depend on it: the held answer
// below and the wait in cleanRun(). Keep their order when changing one of them: limit 400 ms, held
// answer 400 + 300 = 700 ms, wait 400 + 400 = 800 ms.
constexpr auto requestLimit = 400ms;

// What a creation can meet that leaves it unknown whether the cloud stored it.
struct UnknownOutcome
{
    const char *name;
    RouteFault fault;
};

// The creation tests run once per entry. A new entry has to leave the item stored in the cloud
// while the client gets no usable answer, because the product test asserts exactly one stored
// product after the faulty run.
std::vector<UnknownOutcome> unknownOutcomes()
{
    // The held answer takes 700 ms against a limit of 400 ms, so the client has given up before it
    // comes. It also ends within the 800 ms that cleanRun() waits.
    return {
        {"connection dropped after storing", {.drop = RouteFault::Drop::afterStoring}},
        {"502 after storing", {.status = 502, .statusAfterStoring = true}},
        {"answer held past the limit", {.delay = requestLimit + 300ms}},
        {"answer cut in the body", {.cutBodyAfterBytes = 5}},
    };
}

// The tests save products, customers and sales locally, set up the cloud beside them, and compare
// both sides after one or two runs. Sign-in is done on construction, so a test can start with its
// data.
struct FaultyNetworkFixture : fixtures::SyncFixture
{
    FaultyNetworkFixture() : SyncFixture(requestLimit)
    {
        signIn();
        // Both ids go into one string, so comparing the list checks the old id, the new id and the
        // number of calls together. The callback captures this, so the fixture must not be copied
        // or moved while the provider can call it.
        provider().onProductRekeyed = [this](const QString &oldId, const QString &newId) {
            rekeyed.append(oldId + QStringLiteral("→") + newId);
        };
    }

    // The stock of 7 is what the tests count from: one sale of one unit leaves 6. The sync status
    // sets the case, "pending_create" for a product still to be uploaded and "synced" for one that
    // counts as known to the cloud.
    void addLocalProduct(const QString &id, const QString &barcode, const QString &syncStatus)
    {
        ProductFields fields = sampleProductFields();
        fields.id = id;
        fields.barcode = barcode;
        fields.stock = 7;
        fields.syncStatus = syncStatus;
        catalog.saveProduct(Product(fields));
    }

    // A product the cloud holds already under this id.
    void addCloudProduct()
    {
        // The row is saved first and then marked synced directly in the database, so a run has no
        // creation to send for it. The same id goes into the cloud's list, which lets sales of
        // this product leave without any re-keying.
        addProduct(cloudProductId, QStringLiteral("UN"), 100);
        SQLite::Statement synced(database(),
                                 "UPDATE product SET sync_status = 'synced' WHERE id = ?");
        synced.bind(1, cloudProductId.toStdString());
        synced.exec();
        cloud.products.push_back({{"id", cloudProductId.toStdString()}, {"name", "Açúcar"}});
    }

    // Saves a sale with one line of one unit at 10. The line id comes from the sale id, "s1"
    // giving "s1-i1", so sales with different ids never share a line id.
    void saveSaleOf(const QString &id,
                    const QString &productId,
                    std::optional<Customer> customer = std::nullopt)
    {
        SaleFields sale = fixtures::counterSale(id);
        sale.items = {fixtures::saleLine(id, id + QStringLiteral("-i1"), productId,
                                         QStringLiteral("Arroz 5kg"), 1, 10)};
        // The customer's id, name and document are copied into the sale as they are at this
        // moment. A sale saved before its customer's first upload therefore carries the local id,
        // which the run has to replace when sending. Without a customer, the sale keeps what
        // counterSale() set.
        if (customer) {
            sale.customerId = customer->id();
            sale.customerName = customer->name();
            sale.customerDocument = customer->cpfCnpj();
        }
        save(sale);
    }

    // Runs until the cloud answers normally again, once the late answers of a held request
    // are gone.
    SyncResult cleanRun()
    {
        // Faults are cleared before the wait, so nothing new is held back while the old answers
        // run out. Syncing without the wait could let a 700 ms answer from the previous run arrive
        // in the middle of this one.
        cloud.clearFaults();
        QTest::qWait(int((requestLimit + 400ms).count()));
        return awaitTask(provider().syncAll());
    }

    // Entries without a barcode, such as the one addCloudProduct() adds, read as an empty string
    // here instead of throwing.
    int cloudProductsWithBarcode(const std::string &barcode) const
    {
        return int(
            std::count_if(cloud.products.begin(), cloud.products.end(), [&](const Json &product) {
                return product.value("barcode", "") == barcode;
            }));
    }

    // Counts by name and not by id, since the id changes once the customer is linked to the cloud.
    // A downloaded copy kept beside the local customer would make the count 2.
    int localCustomersNamed(const QString &name)
    {
        const QList<Customer> all = customers.listForManagement();
        return int(std::count_if(all.cbegin(), all.cend(), [&](const Customer &customer) {
            return customer.name() == name;
        }));
    }

    const QString cloudProductId = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
    QStringList rekeyed;
};

TEST(SyncFaultyNetwork, AProductWhoseCreationAnswerWasLostIsLinkedNextRunNotCreatedAgain)
{
    // A new fixture per outcome keeps the cloud, the database and the faults of one case out of
    // the next.
    for (const UnknownOutcome &outcome : unknownOutcomes()) {
        SCOPED_TRACE(outcome.name);
        FaultyNetworkFixture fixture;
        fixture.addLocalProduct(QStringLiteral("local-arroz"), QStringLiteral("7891000000011"),
                                QStringLiteral("pending_create"));
        fixture.saveSaleOf(QStringLiteral("s1"), QStringLiteral("local-arroz"));
        fixture.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/products/"),
                               outcome.fault);

        // The run reports failure although the cloud now has the product. The assertion after it
        // confirms that the second run really starts from this split state.
        EXPECT_FALSE(awaitTask(fixture.provider().syncAll()).isSuccess);
        ASSERT_EQ(fixture.cloudProductsWithBarcode("7891000000011"), 1);

        const SyncResult clean = fixture.cleanRun();
        EXPECT_TRUE(clean.isSuccess) << clean.error.value_or(QString()).toStdString();
        EXPECT_EQ(fixture.cloudProductsWithBarcode("7891000000011"), 1);
        // The cloud has exactly this one product, so index 0 is the created one. Finding the local
        // product under that id shows that it was re-keyed from "local-arroz".
        const QString cloudId = QString::fromStdString(fixture.cloud.products[0]["id"]);
        const std::optional<Product> local = fixture.catalog.getProductById(cloudId);
        ASSERT_TRUE(local.has_value());
        EXPECT_EQ(local->stock(), 6); // the sale's unit only
        EXPECT_EQ(fixture.syncedSales(), QStringList{"s1"});
        // The sale was saved with "local-arroz", so the cloud id in its item shows that the
        // re-keying reached sales already waiting.
        EXPECT_EQ(fixture.cloud.sales.at("s1")["items"][0]["product"], cloudId.toStdString());
    }
}

TEST(SyncFaultyNetwork, ADownloadedProductTakesOverTheLocalOneOfItsBarcode)
{
    FaultyNetworkFixture fixture;
    // Known here under a local id that the cloud never gave (an earlier upload's answer lost).
    fixture.addLocalProduct(QStringLiteral("local-arroz"), QStringLiteral("7891000000011"),
                            QStringLiteral("synced"));
    // The local product is already "synced", so no upload can link the two. The barcode is what
    // they have in common, and the download has to match on it.
    const std::string cloudId = "cccccccc-1111-4111-8111-111111111111";
    fixture.cloud.products.push_back(
        {{"id", cloudId}, {"name", "Arroz 5kg"}, {"barcode", "7891000000011"}, {"price", 26.5}});

    const SyncResult result = awaitTask(fixture.provider().syncAll());

    EXPECT_TRUE(result.isSuccess) << result.error.value_or(QString()).toStdString();
    EXPECT_FALSE(fixture.catalog.getProductById(QStringLiteral("local-arroz")));
    const std::optional<Product> linked =
        fixture.catalog.getProductById(QString::fromStdString(cloudId));
    ASSERT_TRUE(linked.has_value());
    // The cloud entry carries no stock, and the local 7 units survive the change of id.
    EXPECT_EQ(linked->stock(), 7);
    EXPECT_EQ(fixture.rekeyed,
              QStringList{QStringLiteral("local-arroz→") + QString::fromStdString(cloudId)});
}

TEST(SyncFaultyNetwork, ACustomerIsCreatedInTheCloudOnceWhateverTheRunsAndLostAnswers)
{
    // One customer has a document and the other only a phone number, so finding an earlier
    // creation again cannot depend on the document alone.
    const Customer documented = fixtures::sampleCustomer(
        QStringLiteral("local-ana"), QStringLiteral("Ana Souza"),
        [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("529.982.247-25"); });
    const Customer undocumented = fixtures::sampleCustomer(
        QStringLiteral("local-bia"), QStringLiteral("Bia"),
        [](CustomerFields &f) { f.phone = QStringLiteral("(11) 91234-5678"); });
    struct Row
    {
        std::string name;
        Customer customer;
        RouteFault firstCreation;
    };
    std::vector<Row> rows;
    // Gives ten rows: two customers, each with one creation without a fault and four with an
    // unknown outcome.
    for (const Customer &customer : {documented, undocumented}) {
        rows.push_back({customer.name().toStdString() + ", no fault", customer, {}});
        for (const UnknownOutcome &outcome : unknownOutcomes())
            rows.push_back(
                {customer.name().toStdString() + ", " + outcome.name, customer, outcome.fault});
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FaultyNetworkFixture fixture;
        fixture.addCloudProduct();
        fixture.customers.saveCustomer(row.customer);
        fixture.saveSaleOf(QStringLiteral("s1"), fixture.cloudProductId, row.customer);
        fixture.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/clients/"),
                               row.firstCreation);
        // The result is not checked because it depends on the row. What counts is the state after
        // the clean run.
        awaitTask(fixture.provider().syncAll());
        // Another sale of the same customer, as the checkout lists it now, in a later run.
        fixture.saveSaleOf(QStringLiteral("s2"), fixture.cloudProductId,
                           fixture.customers.listForManagement().first());
        const SyncResult clean = fixture.cleanRun();
        EXPECT_TRUE(clean.isSuccess) << clean.error.value_or(QString()).toStdString();

        // An assertion and not an expectation, because the next line reads index 0.
        ASSERT_EQ(fixture.cloud.clients.size(), 1u);
        const QString cloudId = QString::fromStdString(fixture.cloud.clients[0]["id"]);
        EXPECT_EQ(fixture.localCustomersNamed(row.customer.name()), 1)
            << "the downloaded copy is the local customer";
        const std::optional<Customer> local = fixture.customers.getCustomerById(cloudId);
        ASSERT_TRUE(local.has_value());
        // The customer now lives under the cloud's id but still remembers the local id it was
        // created with.
        EXPECT_EQ(local->originalId(), row.customer.id());
        EXPECT_EQ(fixture.syncedSales(), (QStringList{"s1", "s2"}));
        // "s1" was saved with the local id, while "s2" took the customer as listed after the first
        // run. Both must reach the cloud with the same client id.
        for (const auto &[id, sale] : fixture.cloud.sales)
            EXPECT_EQ(sale["client"], cloudId.toStdString()) << id;
    }
}

TEST(SyncFaultyNetwork, WithoutTheCustomerListNoCustomerIsCreatedAndOnlyItsSalesWait)
{
    FaultyNetworkFixture fixture;
    fixture.addCloudProduct();
    const Customer ana = fixtures::sampleCustomer(
        QStringLiteral("local-ana"), QStringLiteral("Ana Souza"),
        [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("52998224725"); });
    fixture.customers.saveCustomer(ana);
    fixture.cloud.clients.push_back(
        {{"id", "dddddddd-1111-4111-8111-111111111111"}, {"name", "Carla"}});
    // The two sales differ in the customer alone: "s1" needs Ana in the cloud, "s2" has no
    // customer and can go at once.
    fixture.saveSaleOf(QStringLiteral("s1"), fixture.cloudProductId, ana);
    fixture.saveSaleOf(QStringLiteral("s2"), fixture.cloudProductId);
    // Both reads of the list fail, as when the server falters twice.
    fixture.backend.onSequence(QStringLiteral("GET"), QStringLiteral("/api/v1/clients/"),
                               {fixtures::FakeResponse::json(503, {{"detail", "busy"}}),
                                fixtures::FakeResponse::json(502, {{"detail", "gateway"}}),
                                fixtures::FakeResponse::json(200, fixture.cloud.clients)});

    const SyncResult result = awaitTask(fixture.provider().syncAll());

    // An item that waits does not make the run a failure. It is reported in result.waiting
    // instead.
    EXPECT_TRUE(result.isSuccess) << result.error.value_or(QString()).toStdString();
    // The third prepared answer is a good list, but the run must give up after two requests, so
    // that answer stays unused.
    EXPECT_TRUE(fixture.backend.requestsTo(QStringLiteral("/api/v1/clients/")).size() <= 2u);
    // Carla is still the one client. Without the list the run cannot tell whether Ana exists
    // there, so creating her could make a duplicate.
    EXPECT_EQ(fixture.cloud.clients.size(), 1u);
    EXPECT_EQ(fixture.syncedSales(), QStringList{"s2"});
    ASSERT_EQ(result.waiting.size(), 1);
    EXPECT_TRUE(result.waiting[0].startsWith(QStringLiteral("Cliente Ana Souza: ")))
        << result.waiting[0].toStdString();
}

TEST(SyncFaultyNetwork, AProductTheCloudRefusesWaitsAloneWithItsSales)
{
    FaultyNetworkFixture fixture;
    // The id says "local-feijao", but the name comes from the sample fields, which is why the
    // message below speaks of "Arroz 5kg".
    fixture.addLocalProduct(QStringLiteral("local-feijao"), QStringLiteral("7891000000028"),
                            QStringLiteral("pending_create"));
    fixture.addCloudProduct();
    fixture.saveSaleOf(QStringLiteral("s1"), QStringLiteral("local-feijao"));
    fixture.saveSaleOf(QStringLiteral("s2"), fixture.cloudProductId);
    // A 400 is a readable refusal, so unlike the unknown outcomes above it leaves the run
    // successful and puts the product on the waiting list.
    fixture.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/products/"),
                           {.status = 400});

    const SyncResult result = awaitTask(fixture.provider().syncAll());

    EXPECT_TRUE(result.isSuccess) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(result.waiting, QStringList{QStringLiteral(
                                  "Produto Arroz 5kg (7891000000028): recusado pelo Pellacorda "
                                  "Web (HTTP 400): fault")});
    EXPECT_EQ(fixture.provider().lastResult()->waiting, result.waiting);
    EXPECT_EQ(fixture.syncedSales(), QStringList{"s2"});
    EXPECT_EQ(fixture.provider().pendingSalesCount(), 1);

    // The refusal is not final: once the cloud accepts the product, the next run creates it and
    // "s1" follows.
    const SyncResult clean = fixture.cleanRun();
    EXPECT_TRUE(clean.waiting.isEmpty());
    EXPECT_EQ(fixture.syncedSales(), (QStringList{"s1", "s2"}));
}

} // namespace
} // namespace pellacorda
