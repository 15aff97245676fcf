// Sync runs over a backend that answers late or never: the counter is held only while a run writes
// what a sale is stored with, and a run stops at the first request the backend did not answer.
#include "core/utils/detached_task.h"
#include "features/issuer/application/issuer_provider.h"
#include "support/fake_branch_cloud.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using namespace std::chrono_literals;

// Stands for the program's 8 s; the holds below keep the same proportions (1 s, 8 s, forever).
constexpr auto requestLimit = 400ms;

struct SlowBackendFixture : fixtures::SyncFixture
{
    SlowBackendFixture() : SyncFixture(requestLimit)
    {
        branchesFromBackend = true;
        provider().updateConfig(base());
        EXPECT_TRUE(
            awaitTask(provider().authenticateApi(cloud.account().email, cloud.account().password)));
        backend.clearRequests();
        // Every moment the run would hold the counter.
        QObject::connect(&provider(), &SyncProvider::changed, [this] {
            if (provider().isConnecting())
                ++heldNotifications;
        });
    }

    int heldNotifications = 0;
};

Issuer localIssuer()
{
    Issuer issuer;
    issuer.id = QStringLiteral("local-1");
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.document = QStringLiteral("11222333000181");
    issuer.isActive = true;
    issuer.syncStatus = IssuerSyncStatus::pendingSync;
    issuer.address.state = QStringLiteral("SP");
    issuer.address.city = QStringLiteral("São Paulo");
    return issuer;
}

TEST(SyncSlowBackend, ARunEndsAsOfflineAtTheFirstRequestTheBackendDidNotAnswer)
{
    struct Row
    {
        const char *name;
        std::chrono::milliseconds hold;
        bool neverAnswers;
        bool succeeds;
    };
    const std::vector<Row> rows = {
        {"answers within the limit", requestLimit / 8, false, true},
        {"answers only at the limit", requestLimit + 300ms, false, false},
        {"accepts and never answers", 0ms, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SlowBackendFixture fixture;
        fixture.saveSale(QStringLiteral("s-1"));
        fixture.backend.answerHold = row.hold;
        fixture.backend.neverAnswers = row.neverAnswers;

        const SyncResult result = awaitTask(fixture.provider().syncAll());

        EXPECT_EQ(fixture.heldNotifications, 0) << "waiting on the network never holds a sale";
        if (row.succeeds) {
            EXPECT_TRUE(result.isSuccess) << result.error.value_or("").toStdString();
            EXPECT_EQ(fixture.syncedSales(), QStringList{"s-1"});
            continue;
        }
        EXPECT_EQ(result.error, SyncProvider::offlineText);
        EXPECT_EQ(fixture.provider().lastError(), SyncProvider::offlineText);
        EXPECT_EQ(fixture.backend.requestLines(), QStringList{"GET /api/v1/branches/"})
            << "one request, one time limit";
        EXPECT_EQ(fixture.provider().pendingSalesCount(), 1);
        EXPECT_FALSE(fixture.provider().isConnecting());
    }
}

// The sign-in holds the counter while it connects, but no longer than the first request the
// backend leaves unanswered: with the token given, it stands on it and asks nothing more.
TEST(SyncSlowBackend, TheSignInStopsAskingOnceTheBackendStoppedAnswering)
{
    fixtures::SyncFixture fixture(requestLimit);
    fixture.branchesFromBackend = true;
    SyncProvider &provider = fixture.provider();
    provider.updateConfig(fixture.base());
    fixture.cloud.setFault("GET", "/api/v1/users/", {.delay = requestLimit + 300ms});
    bool heldWhileConnecting = false;
    QObject::connect(&provider, &SyncProvider::changed,
                     [&] { heldWhileConnecting = heldWhileConnecting || provider.isConnecting(); });

    EXPECT_TRUE(awaitTask(
        provider.authenticateApi(fixture.cloud.account().email, fixture.cloud.account().password)));

    EXPECT_TRUE(heldWhileConnecting);
    EXPECT_FALSE(provider.isConnecting());
    EXPECT_EQ(fixture.backend.requestLines(),
              (QStringList{"POST /api/token/", "GET /api/v1/users/"}));
    EXPECT_EQ(provider.config().authToken(), fixture.cloud.account().accessToken);
}

// The company becomes a backend branch while sales are written: one written while the creation
// waits on the backend names the local company and moves with it; the checkout is held only while
// the ids are replaced, and the issuer state is read again within that step.
TEST(SyncSlowBackend, ASaleWrittenWhileTheCompanyBecomesABranchEndsUnderTheBranchsId)
{
    SlowBackendFixture fixture;
    fixtures::FakeBranchCloud branchCloud{fixture.backend, fixture.cloud};
    fixture.cloud.branches = nlohmann::ordered_json::array();
    fixture.issuers.saveIssuer(localIssuer());
    IssuerProvider issuerState(fixture.operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), fixture.issuers);
    awaitTask(issuerState.load());
    SyncProvider &provider = fixture.provider();
    std::vector<bool> heldWhileReplacing;
    provider.onIssuersChanged = [&] {
        heldWhileReplacing.push_back(provider.isConnecting());
        runDetached(issuerState.load());
    };
    fixture.backend.answerHold = requestLimit / 8;

    bool writtenWhileWaiting = false;
    QTimer::singleShot(requestLimit / 16, [&] {
        writtenWhileWaiting = provider.status() == SyncStatusState::inProgress &&
                              !provider.isConnecting() &&
                              fixture.backend.requestsTo("/api/v1/branches/").empty();
        SaleFields sale = fixtures::counterSale(QStringLiteral("s-during"));
        sale.branchOwnerId = issuerState.activeIssuer()->id;
        fixture.save(sale);
    });
    const SyncResult result = awaitTask(provider.syncAll());
    EXPECT_TRUE(result.isSuccess) << result.error.value_or("").toStdString();
    EXPECT_TRUE(writtenWhileWaiting);

    EXPECT_EQ(heldWhileReplacing, std::vector<bool>{true});
    EXPECT_FALSE(provider.isConnecting());
    EXPECT_EQ(fixture.valueOf("SELECT branch_owner_id FROM sale WHERE id = 's-during'"),
              "branch-new-1");
    const auto uploads = fixture.backend.requestsTo("/api/v1/sales/");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].query.queryItemValue("branch_owner"), QStringLiteral("branch-new-1"));
    // The next sale reads the branch now in force.
    ASSERT_TRUE(issuerState.activeIssuer());
    EXPECT_EQ(issuerState.activeIssuer()->id, QStringLiteral("branch-new-1"));
}

} // namespace
} // namespace pellacorda
