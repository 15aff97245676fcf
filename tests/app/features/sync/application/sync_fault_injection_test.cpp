// Sync runs against a backend that fails the way networks and servers do, drawn from a seeded
// generator, with sales saved while runs wait; then one clean run. Whatever happened, the backend
// ends with every sale once, and nothing is marked sent that it does not hold.
#include "core/storage/background_reader.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "support/cutting_relay.h"
#include "support/sync_fixture.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::RouteFault;
using namespace std::chrono_literals;

constexpr auto requestLimit = 1000ms;

struct FaultInjectionFixture : fixtures::SyncFixture
{
    FaultInjectionFixture() : SyncFixture(requestLimit)
    {
        // The product sold is the backend's already: its stock updates go to its own address
        // and no run re-keys it under later sales.
        addProduct(productId, QStringLiteral("UN"), 1000);
        cloud.products.push_back(
            {{"id", productId.toStdString()}, {"name", "Arroz 5kg"}, {"price", 10.0}});
        provider().updateConfig(QStringLiteral("https://127.0.0.1:%1").arg(relay.port()));
        EXPECT_TRUE(
            awaitTask(provider().authenticateApi(cloud.account().email, cloud.account().password)));
    }

    void saveNext()
    {
        const QString id = QStringLiteral("sale-%1").arg(++m_saved, 3, 10, QLatin1Char('0'));
        SaleFields sale = fixtures::counterSale(id);
        sale.items = {fixtures::saleLine(id, id + QStringLiteral("-i1"), productId,
                                         QStringLiteral("Arroz 5kg"), 1, 10)};
        save(sale);
        saved.insert(id);
    }

    // One run with the sales route failing as drawn; some sales are saved while it waits.
    void faultyRun(QRandomGenerator &random)
    {
        cloud.clearFaults();
        relay.cutRequestsAfter(std::numeric_limits<qint32>::max());
        RouteFault fault;
        switch (random.bounded(7)) {
        case 0:
            break;
        case 1:
            fault.status = 500 + int(random.bounded(4));
            break;
        case 2:
            fault.drop = RouteFault::Drop::beforeStoring;
            break;
        case 3:
            fault.drop = RouteFault::Drop::afterStoring;
            break;
        case 4: // the answer comes after the client gave up, during the next run's retry
            fault.delay = requestLimit + std::chrono::milliseconds(100 + random.bounded(800));
            break;
        case 5:
            fault.answerTwice = true;
            break;
        case 6: // the connection goes while a request is being sent
            relay.cutRequestsAfter(200 + random.bounded(4000));
            break;
        }
        cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"), fault);
        for (int i = int(random.bounded(3)); i > 0; --i) {
            QTimer::singleShot(std::chrono::milliseconds(random.bounded(600)),
                               [this] { saveNext(); });
        }
        awaitTask(provider().syncAll());
        QTest::qWait(700); // the sales saved during the run are in
    }

    QSet<QString> syncedSet()
    {
        const QStringList ids = syncedSales();
        return {ids.cbegin(), ids.cend()};
    }
    QSet<QString> cloudSet() const
    {
        const QStringList ids = cloudSales();
        return {ids.cbegin(), ids.cend()};
    }

    const QString productId = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
    fixtures::CuttingRelay relay{backend.port()};
    QSet<QString> saved;

private:
    int m_saved = 0;
};

TEST(SyncFaultInjection, EverySaleReachesTheBackendOnceWhateverTheNetworkDid)
{
    FaultInjectionFixture fixture;
    QRandomGenerator random(20261227);
    for (int i = 0; i < 4; ++i)
        fixture.saveNext();

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        fixture.faultyRun(random);
        const QSet<QString> synced = fixture.syncedSet();
        EXPECT_TRUE(fixture.cloudSet().contains(synced))
            << "a sale was marked sent that the backend does not hold";
    }

    fixture.cloud.clearFaults();
    fixture.relay.cutRequestsAfter(std::numeric_limits<qint32>::max());
    QTest::qWait(2000); // late answers of the last faulty run are gone
    const SyncResult clean = awaitTask(fixture.provider().syncAll());
    EXPECT_TRUE(clean.isSuccess) << clean.error.value_or(QString()).toStdString();

    EXPECT_EQ(fixture.cloudSet(), fixture.saved);
    EXPECT_EQ(fixture.cloud.sales.size(), std::size_t(fixture.saved.size()));
    EXPECT_EQ(fixture.syncedSet(), fixture.saved);
    EXPECT_EQ(fixture.provider().pendingSalesCount(), 0);
    EXPECT_GT(fixture.relay.cutCount(), 0) << "the seed must draw a cut connection";

    // The counter's sales alone decide stock and cash, however often they were sent.
    const int sold = int(fixture.saved.size());
    EXPECT_EQ(fixture.valueOf("SELECT stock_quantity FROM product WHERE id = '" +
                              fixture.productId.toStdString() + "'"),
              QString::number(1000.0 - sold, 'f', 1).toStdString());
    BackgroundReader reads(fixture.service());
    SqliteReportRepository reports(fixture.service(), reads);
    const ReportSummary session = reports.sessionSummary(QStringLiteral("cx-1"));
    EXPECT_EQ(session.salesCount, sold);
    EXPECT_DOUBLE_EQ(session.amountFor(QStringLiteral("cash")), 10.0 * sold);
}

TEST(SyncFaultInjection, ASaleIsSavedWhileARunWaitsOnTheBackendAndTheRunGoesOn)
{
    FaultInjectionFixture fixture;
    fixture.saveNext();
    fixture.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"),
                           {.delay = requestLimit / 2});
    SyncProvider &provider = fixture.provider();
    bool savedDuringTheRun = false;
    // Once the run has read its sales and waits on the held answer, the event loop saves one.
    const QMetaObject::Connection watching =
        QObject::connect(&provider, &SyncProvider::changed, [&] {
            if (provider.progressMessage() != QStringLiteral("Enviando vendas pendentes..."))
                return;
            QObject::disconnect(watching);
            QTimer::singleShot(0, [&] {
                savedDuringTheRun = provider.status() == SyncStatusState::inProgress;
                fixture.saveNext();
            });
        });
    const SyncResult first = awaitTask(provider.syncAll());
    EXPECT_TRUE(savedDuringTheRun);
    EXPECT_TRUE(first.isSuccess) << first.error.value_or(QString()).toStdString();
    EXPECT_EQ(fixture.syncedSales(), QStringList{"sale-001"});
    EXPECT_EQ(provider.pendingSalesCount(), 1);

    EXPECT_TRUE(awaitTask(provider.syncAll()).isSuccess);
    EXPECT_EQ(fixture.syncedSet(), fixture.saved);
}

} // namespace
} // namespace pellacorda
