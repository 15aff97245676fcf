/*
 * Drives SyncProvider through sync runs, sign-in, session restore, address changes, catalog import
 * and sales exports, against a fake backend and a local database. Each test builds its own
 * SyncFixture, so no state passes between tests or between the rounds of a loop. The usual path is
 * to shape the fixture (sales, accounts, faults, branch answer), call the provider, wait for its
 * task with awaitTask, then compare the provider's state with the local rows and with what the
 * fake cloud received. Sign-in is itself part of the set-up: it reads the branch answer and starts
 * auto sync, so whatever it depends on has to be set first.
 */
#include "features/sync/application/sync_provider.h"

#include "features/auth/domain/operator_failure.h"
#include "support/failure_of.h"
#include "support/local_account_fixture.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeBackend;
using fixtures::FakeCloud;
using fixtures::RouteFault;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

using fixtures::defaultSyncBase;
using fixtures::ListedBranches;
using fixtures::SyncFixture;

// Active and synced by default, so getActiveIssuer finds it once it is saved. The login test on
// issuer copies passes another status, because there the status decides whether the copy is kept.
Issuer branch(const QString &id, const QString &syncStatus = IssuerSyncStatus::synced)
{
    Issuer issuer;
    issuer.id = id;
    issuer.name = QStringLiteral("Loja ") + id;
    issuer.document = QStringLiteral("12345678000190");
    issuer.isActive = true;
    issuer.syncStatus = syncStatus;
    return issuer;
}

// The single payment and the paid amount are both 12, so the sale agrees with itself and the
// surcharge of 2 is the only thing that sets it apart from a plain counter sale.
SaleFields withSurcharge(const QString &id)
{
    SaleFields fields = fixtures::counterSale(id);
    fields.surchargeValue = 2;
    fields.payments = {fixtures::salePaymentOf(id + "-p1", PaymentMethod::cash, 12)};
    fields.paidAmount = 12;
    return fields;
}

// Replaces the payment only. Everything else stays a plain counter sale, so the voucher alone can
// be the reason for it to wait.
SaleFields paidByVoucher(const QString &id)
{
    SaleFields fields = fixtures::counterSale(id);
    fields.payments = {fixtures::salePaymentOf(id + "-p1", PaymentMethod::voucher, 10)};
    return fields;
}

// One sale of each kind: s1 can go, s2 has a surcharge, s3 has a voucher and s4 is cancelled. Each
// waiting sale must land in its own counter.
TEST(SyncProvider, RunSendsOnlyEligibleSalesAndCountsTheOthers)
{
    SyncFixture fixture;
    fixture.signIn();
    fixture.saveSale("s1");
    fixture.save(withSurcharge("s2"));
    fixture.save(paidByVoucher("s3"));
    fixture.saveSale("s4");
    // The sale is saved normally and then altered in its row, so the run meets it as a
    // cancellation still to be sent and counts it in cancellationPendingCount.
    fixture.database().exec("UPDATE sale SET status = 3 WHERE id = 's4'");

    const SyncResult result = awaitTask(fixture.provider().syncAll());

    EXPECT_TRUE(result.isSuccess);
    // Three sales wait but the message counts one: surcharges and cancellations have their own
    // counters and are not added to this number.
    const QString warning = QStringLiteral("1 venda(s) por aplicativo ou forma adicional aguardam "
                                           "integração para sincronização.");
    EXPECT_EQ(result.message, warning);
    EXPECT_EQ(fixture.cloudSales(), QStringList{"s1"});
    EXPECT_EQ(fixture.syncedSales(), QStringList{"s1"});
    SyncProvider &provider = fixture.provider();
    EXPECT_EQ(provider.status(), SyncStatusState::success);
    // 3 is the sum of the three counters below, 1 + 1 + 1. A sale counted twice or missed would
    // break the match.
    EXPECT_EQ(provider.pendingSalesCount(), 3);
    EXPECT_EQ(provider.surchargePendingCount(), 1);
    EXPECT_EQ(provider.paymentMappingPendingCount(), 1);
    EXPECT_EQ(provider.cancellationPendingCount(), 1);
    // The run stamps the time of the fixture's clock, which is why an exact comparison works here.
    EXPECT_EQ(provider.config().lastSyncAt(), fixture.now);
    EXPECT_EQ(provider.progressMessage(), std::nullopt);
}

// A 400 concerns one sale, so the run goes on and still succeeds. A 500 concerns the server, so
// the run ends at once as offline and later sales are not tried.
TEST(SyncProvider, ARefusedSaleWaitsAloneAndAFailingServerStopsTheRun)
{
    for (const int status : {400, 500}) {
        SCOPED_TRACE(status);
        SyncFixture fixture;
        fixture.signIn();
        for (const char *id : {"s1", "s2", "s3"})
            fixture.saveSale(id);
        // The refused sale is the middle one: s1 shows that earlier work is kept, and s3 shows
        // whether the run went on after the refusal.
        fixture.cloud.refusedSales["s2"] = status;

        const SyncResult result = awaitTask(fixture.provider().syncAll());

        if (status == 400) {
            EXPECT_TRUE(result.isSuccess);
            EXPECT_EQ(result.waiting, QStringList{"Venda s2: recusada pelo Pellacorda Web."});
            EXPECT_EQ(fixture.syncedSales(), (QStringList{"s1", "s3"}));
        } else {
            EXPECT_EQ(result.error, SyncProvider::offlineText);
            EXPECT_EQ(fixture.provider().lastError(), SyncProvider::offlineText);
            EXPECT_EQ(fixture.provider().status(), SyncStatusState::failure);
            EXPECT_EQ(fixture.syncedSales(), QStringList{"s1"});
        }
        // Holds for both statuses: a sale is marked synced here exactly when the cloud has it,
        // even when the run breaks off halfway.
        EXPECT_EQ(fixture.cloudSales(), fixture.syncedSales());
        // After a 400 only s2 is left, so 1. After a 500 both s2 and the untried s3 are left, so
        // 2.
        EXPECT_EQ(fixture.provider().pendingSalesCount(), status == 400 ? 1 : 2);
    }
}

// The fault strikes at three different points of a run: reading the catalog, sending a sale and
// renewing the token. All three must end in the same offline text with the sale still pending.
TEST(SyncProvider, LostConnectionOrFailingServerTellsTheSalesAreSafeHere)
{
    struct Row
    {
        const char *name;
        QString method;
        QString route;
        RouteFault fault;
        bool staleToken = false; // the run's first request meets a 401 and renews the token
    };
    // The third row needs the stale token. Without it the run would have no reason to call the
    // refresh route, and the 502 set there would not be met.
    const std::vector<Row> rows = {
        {"catalog dropped", "GET", "/api/v1/products/", {.drop = RouteFault::Drop::beforeStoring}},
        {"sale dropped", "POST", "/api/v1/sales/", {.drop = RouteFault::Drop::beforeStoring}},
        {"token renewal answered 502", "POST", "/api/token/refresh/", {.status = 502}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SyncFixture fixture;
        fixture.signIn();
        fixture.saveSale("s1");
        fixture.cloud.setFault(row.method, row.route, row.fault);
        if (row.staleToken)
            fixture.provider().updateAccessToken(QStringLiteral("expired-access"));

        const SyncResult result = awaitTask(fixture.provider().syncAll());

        EXPECT_EQ(result.error, SyncProvider::offlineText);
        // An assertion that ends the test, since the next line dereferences the optional.
        ASSERT_TRUE(fixture.provider().lastResult().has_value());
        EXPECT_EQ(fixture.provider().lastResult()->error, SyncProvider::offlineText)
            << "the provider keeps the result it handed over";
        EXPECT_EQ(fixture.provider().pendingSalesCount(), 1);
        EXPECT_TRUE(fixture.syncedSales().isEmpty());
        // A failed renewal through a 502 says nothing about the tokens themselves, so the user
        // must not have to sign in again after it.
        EXPECT_TRUE(fixture.provider().canSyncWithCloud()) << "an outage keeps the session";
    }
}

// The missing session is noticed before anything is sent: the sale stays pending and no request
// reaches the sales route.
TEST(SyncProvider, RunWithoutSessionEndsUnconfigured)
{
    SyncFixture fixture;
    fixture.saveSale("s1");

    const SyncResult result = awaitTask(fixture.provider().syncAll());

    EXPECT_EQ(result.error, "ERROR_SERVER_UNCONFIGURED");
    EXPECT_EQ(fixture.provider().status(), SyncStatusState::failure);
    EXPECT_EQ(fixture.provider().pendingSalesCount(), 1);
    EXPECT_TRUE(fixture.backend.requestsTo("/api/v1/sales/").empty());
}

// A pending account is uploaded in both rounds. Its session becomes the provider's own only if
// nobody is signed in; otherwise the running session must not be replaced.
TEST(SyncProvider, PendingAccountsAreRegisteredAndLendTheirSessionOnlyWhenThereIsNone)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "a session exists" : "no session");
        SyncFixture fixture;
        if (signedIn)
            fixture.signIn();
        else
            fixture.provider().updateConfig(fixture.base());
        // Uses the email of the cloud's account, so the session obtained for it is the one whose
        // token is checked at the end.
        LocalAccount account = fixtures::syncedLocalAccount("local-9", "Dona Maria",
                                                            fixture.cloud.account().email, "x");
        account.status = AccountSyncStatus::pendingSync;
        fixture.accounts.registerLocalAccount(account);
        // A row of an earlier version, holding the registration password until upload.
        SQLite::Statement keepPassword(fixture.database(),
                                       "UPDATE local_account SET raw_password = ? WHERE id = ?");
        // Parameters count from 1, and bind copies the text, so the temporary string may go away
        // after the call.
        keepPassword.bind(1, fixture.cloud.account().password.toStdString());
        keepPassword.bind(2, "local-9");
        keepPassword.exec();
        // Signing in or setting the address may already have raised the counter, so only the
        // difference belongs to the run.
        const int changesBefore = fixture.configChanges;

        const SyncResult result = awaitTask(fixture.provider().syncAll());

        EXPECT_TRUE(result.isSuccess) << result.error.value_or("").toStdString();
        EXPECT_EQ(fixture.provider().pendingAccountsCount(), 0);
        EXPECT_EQ(fixture.accounts.getPendingSyncAccounts().size(), 0u);
        // This line tells the two rounds apart. The token checked below is the same in both, so it
        // could not show whether the session had been replaced.
        EXPECT_EQ(fixture.configChanges - changesBefore, signedIn ? 0 : 1);
        EXPECT_EQ(fixture.provider().config().authToken(), fixture.cloud.account().accessToken);
    }
}

// Covers both ways to a backend client: Lia exists only locally and has to be created, while Rui
// is already there and has to be found by document.
TEST(SyncProvider, SaleCustomersAreCreatedOrMatchedOnTheBackendFirst)
{
    SyncFixture fixture;
    fixture.signIn();
    // The stored cpf has punctuation and the sale's document is bare digits: 111.222.333-44 must
    // match 11122233344.
    fixture.cloud.clients = Json::array({{{"id", "dddddddd-4444-4444-8444-444444444444"},
                                          {"name", "Rui"},
                                          {"individual", {{"cpf", "111.222.333-44"}}}}});
    fixture.addCustomer("c-local", "Lia", "11999990000", "99988877766");
    SaleFields local = fixtures::counterSale("s1");
    local.customerId = "c-local";
    local.customerName = "Lia";
    fixture.save(local);
    // No local customer c-rui is added, so the document carried by the sale itself has to be
    // enough for the match.
    SaleFields byDocument = fixtures::counterSale("s2");
    byDocument.customerId = "c-rui";
    byDocument.customerName = "Rui";
    byDocument.customerDocument = "11122233344";
    fixture.save(byDocument);

    ASSERT_TRUE(awaitTask(fixture.provider().syncAll()).isSuccess);

    const Json created = fixture.cloud.clients.back();
    EXPECT_EQ(created.value("name", ""), "Lia");
    // The sale must carry the id the backend gave, not the local c-local. That is why customers
    // are settled before sales are sent.
    EXPECT_EQ(fixture.cloud.sales.at("s1").value("client", Json()), created["id"]);
    EXPECT_EQ(fixture.cloud.sales.at("s2").value("client", Json()),
              "dddddddd-4444-4444-8444-444444444444");
}

// Requests made during a run are not queued one by one. They merge into a single further run,
// which picks up whatever changed in the meantime.
TEST(SyncProvider, RequestsDuringARunCauseExactlyOneMoreRun)
{
    SyncFixture fixture;
    fixture.signIn();
    // Slows the catalog answer so that the first run is still going while the requests below
    // arrive.
    fixture.cloud.setFault("GET", "/api/v1/products/", {.delay = 300ms});
    SyncProvider &provider = fixture.provider();

    provider.requestBackgroundSync();
    // The run has to be under way first; requests made before it began would not test what happens
    // during one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.status() == SyncStatusState::inProgress; }));
    for (int i = 0; i < 10; ++i)
        provider.requestBackgroundSync();
    // Unlike a background request, a direct syncAll gets an answer at once: it is refused with its
    // own text instead of waiting for the run.
    const SyncResult during = awaitTask(provider.syncAll());
    EXPECT_EQ(during.error, SyncProvider::runInProgressText);

    // Leaves ample time for a second run, and for a wrong third one, even if each meets the 300 ms
    // delay.
    QTest::qWait(1500);
    // The catalog request serves as the count of runs: the first one plus one for the ten requests
    // together.
    EXPECT_EQ(fixture.backend.requestsTo("/api/v1/products/").size(), 2u);
    EXPECT_EQ(provider.status(), SyncStatusState::success);
}

// A run asks the backend with the counter free; only the sign-in holds it while it connects.
TEST(SyncProvider, OnlyTheSignInHoldsTheCounterWhileItConnects)
{
    SyncFixture fixture;
    SyncProvider &provider = fixture.provider();
    provider.updateConfig(fixture.base());
    std::vector<std::pair<QString, bool>> seen;
    // Message and connecting flag are recorded together at each notification, since the end state
    // no longer shows what the screen was told on the way.
    QObject::connect(&provider, &SyncProvider::changed, [&] {
        seen.emplace_back(provider.progressMessage().value_or(""), provider.isConnecting());
    });
    ASSERT_TRUE(awaitTask(
        provider.authenticateApi(fixture.cloud.account().email, fixture.cloud.account().password)));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(QStringLiteral("Conectando ao Pellacorda..."), true));
    EXPECT_FALSE(provider.isConnecting());

    // Drops the sign-in's notifications, so that the indexes below start at the run's own.
    seen.clear();
    awaitTask(provider.syncAll());
    // Guards the two indexed reads that follow.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(QStringLiteral("Conectando ao Pellacorda..."), false));
    EXPECT_EQ(seen[1], std::make_pair(QStringLiteral("Enviando produtos alterados..."), false));
    for (const auto &[message, held] : seen)
        EXPECT_FALSE(held) << message.toStdString();
}

// Reaching two catalog requests without asking for a run proves that the timer repeats. After
// dispose, neither the timer nor a direct request may notify listeners.
TEST(SyncProvider, TimerRequestsRunsUntilDisposed)
{
    SyncFixture fixture;
    fixture.autoSyncInterval = 50ms;
    fixture.signIn();
    SyncProvider &provider = fixture.provider();
    ASSERT_TRUE(provider.isAutoSyncActive());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture.backend.requestsTo("/api/v1/products/").size() >= 2; }));
    // Lets the current run end, so that its own notifications are not mistaken for ones sent after
    // dispose.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.status() != SyncStatusState::inProgress; }));
    QTest::qWait(20);

    provider.dispose();
    const int notifications = fixture.notifications;
    const std::size_t runs = fixture.backend.requestsTo("/api/v1/products/").size();
    provider.requestBackgroundSync();
    // Six intervals of 50 ms, so a timer still alive would exceed the allowance of one run below.
    QTest::qWait(300);

    EXPECT_FALSE(provider.isAutoSyncActive());
    // One extra request is tolerated, because a run may have begun just before dispose.
    // Notifications get no such allowance.
    EXPECT_LE(fixture.backend.requestsTo("/api/v1/products/").size(), runs + 1);
    EXPECT_EQ(fixture.notifications, notifications);
}

TEST(SyncProvider, LoginBindsTheSessionAndRemembersIt)
{
    SyncFixture fixture;
    // Set before signing in, because sign-in asks for the branches and makes the answered one the
    // active issuer.
    fixture.branches.answer = QList<Issuer>{branch("branch-7")};
    fixture.signIn();
    SyncProvider &provider = fixture.provider();

    EXPECT_EQ(provider.status(), SyncStatusState::idle);
    EXPECT_EQ(provider.config().authToken(), fixture.cloud.account().accessToken);
    EXPECT_EQ(provider.config().branchOwnerId(), "branch-7");
    EXPECT_EQ(provider.connectedEmail(), fixture.cloud.account().email);
    EXPECT_TRUE(provider.isAutoSyncActive());
    EXPECT_EQ(fixture.issuers.getActiveIssuer()->id, "branch-7");
    // The session may be written after sign-in has returned, so the store is polled until it holds
    // something.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return awaitTask(fixture.sessionStore.read()).has_value(); }));
    const SyncSessionSnapshot snapshot = *awaitTask(fixture.sessionStore.read());
    EXPECT_EQ(snapshot.refreshToken, fixture.cloud.account().refreshToken);
    EXPECT_EQ(snapshot.baseUrl, fixture.base());

    // A wrong password given while signed in also drops the connected email, not just the new
    // attempt.
    EXPECT_FALSE(awaitTask(provider.authenticateApi(fixture.cloud.account().email, "errada")));
    EXPECT_EQ(provider.lastError(), "ERROR_AUTH_INVALID_CREDENTIALS");
    EXPECT_EQ(provider.status(), SyncStatusState::failure);
    EXPECT_EQ(provider.connectedEmail(), std::nullopt);
}

// An empty list is an answer and means the account has no branch; nullopt means the exchange
// failed and proves nothing. Only the first may delete, and only copies that came from the
// backend.
TEST(SyncProvider, LoginDeletesSyncedIssuerCopiesOnlyWhenTheBackendAnsweredEmpty)
{
    struct Row
    {
        const char *name;
        std::optional<QList<Issuer>> answer;
        QString localStatus;
        bool kept;
    };
    for (const Row &row : {
             Row{"answered empty, synced copy", QList<Issuer>{}, IssuerSyncStatus::synced, false},
             Row{"answered empty, never synced", QList<Issuer>{}, IssuerSyncStatus::localOnly,
                 true},
             Row{"exchange failed", std::nullopt, IssuerSyncStatus::synced, true},
         }) {
        SCOPED_TRACE(row.name);
        SyncFixture fixture;
        fixture.issuers.saveIssuer(branch("local-1", row.localStatus));
        fixture.branches.answer = row.answer;

        fixture.signIn();

        // The saved issuer is active and no branch is answered in any row, so having an active
        // issuer means the local copy survived.
        EXPECT_EQ(fixture.issuers.getActiveIssuer().has_value(), row.kept);
    }
}

TEST(SyncProvider, RestoreNeedsTheRememberedAccountsEmail)
{
    SyncFixture fixture;
    fixture.branches.answer = QList<Issuer>{branch("branch-7")};
    fixture.signIn();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return awaitTask(fixture.sessionStore.read()).has_value(); }));
    SyncProvider &provider = fixture.provider();
    EXPECT_FALSE(awaitTask(provider.tryRestoreSession(fixture.cloud.account().email)))
        << "a session is already there";
    // Forget the running session but keep the remembered one.
    const auto remembered = *awaitTask(fixture.sessionStore.read());
    // Clearing the session also empties the store, so the snapshot is read beforehand and written
    // back afterwards. Swapping these steps would leave nothing to restore.
    provider.clearSession(false);
    awaitTask(fixture.sessionStore.write(remembered));
    // Removes the sign-in's requests, so the check below sees only what the refused restores
    // caused.
    fixture.backend.clearRequests();

    for (const QString &other :
         {QStringLiteral(""), QStringLiteral("  "), QStringLiteral("outra@loja.com.br")})
        EXPECT_FALSE(awaitTask(provider.tryRestoreSession(other)));
    // A blank or different email is turned down locally, before the remembered tokens are sent
    // anywhere.
    EXPECT_TRUE(fixture.backend.requests().empty());

    // Capitals and outer spaces do not matter when the email is compared with the remembered one.
    EXPECT_TRUE(awaitTask(provider.tryRestoreSession(" DONA@loja.com.br ")));
    // Restoring goes through a renewal: the session continues with the renewed access token, not
    // the first one.
    EXPECT_EQ(provider.config().authToken(), fixture.cloud.account().renewedAccessToken);
    EXPECT_EQ(provider.config().baseUrl(), fixture.base());
    EXPECT_EQ(provider.connectedEmail(), fixture.cloud.account().email);
    EXPECT_FALSE(provider.isRestoringSession());
    ASSERT_TRUE(fixture.settled());
}

// Both ways of clearing wipe the same state. They differ only in what the user sees: an expired
// session leaves a failure with its error, a deliberate exit leaves idle and no error.
TEST(SyncProvider, ClearingASessionReturnsToTheDefaultServer)
{
    for (const bool expired : {true, false}) {
        SyncFixture fixture;
        fixture.signIn();
        SyncProvider &provider = fixture.provider();

        provider.clearSession(expired);

        // Compares the whole config, so a token, branch or sync time left over from the old
        // session would fail here.
        EXPECT_EQ(provider.config(), SyncConfig(defaultSyncBase));
        EXPECT_FALSE(provider.isAutoSyncActive());
        EXPECT_EQ(provider.status(), expired ? SyncStatusState::failure : SyncStatusState::idle);
        EXPECT_EQ(provider.lastError(),
                  expired ? std::optional<QString>("ERROR_SESSION_EXPIRED") : std::nullopt);
        EXPECT_EQ(fixture.client.baseUrl(), defaultSyncBase);
        // Gives the store a moment to finish the removal, which may end after clearSession
        // returns.
        QTest::qWait(10);
        EXPECT_EQ(awaitTask(fixture.sessionStore.read()), std::nullopt);
    }
}

TEST(SyncProvider, AccessTokenRenewalIgnoresBlanks)
{
    SyncFixture fixture;
    fixture.signIn();
    SyncProvider &provider = fixture.provider();

    provider.updateAccessToken("   ");
    EXPECT_EQ(provider.config().authToken(), fixture.cloud.account().accessToken);
    // The value is trimmed before it is kept, so " novo " becomes "novo". A blank one is ignored
    // and the current token stays.
    provider.updateAccessToken(" novo ");
    EXPECT_EQ(provider.config().authToken(), "novo");
}

// The steps build on each other: each one starts from the address the previous one left, and a
// refused address must leave it unchanged.
TEST(SyncProvider, ServerAddressChanges)
{
    SyncFixture fixture;
    fixture.signIn();
    SyncProvider &provider = fixture.provider();

    // The API suffix and the slash are cut off before comparing, so this counts as the same server
    // and not as a change.
    provider.updateConfig(fixture.base() + "/api/v1/");
    EXPECT_EQ(provider.config().baseUrl(), fixture.base());
    EXPECT_TRUE(provider.canSyncWithCloud()) << "same server: the session stays";

    EXPECT_TRUE(failureOf([&] {
                    provider.updateConfig("http://api.loja.com.br");
                }).contains("Conexão sem criptografia recusada"));
    EXPECT_EQ(provider.config().baseUrl(), fixture.base());

    // An address without a scheme gets https. As the server is now a different one, the session is
    // dropped.
    provider.updateConfig("api.loja.com.br");
    EXPECT_EQ(provider.config().baseUrl(), "https://api.loja.com.br");
    EXPECT_FALSE(provider.canSyncWithCloud()) << "the tokens never reach another server";

    // Comes last because the changes above need an administrator.
    fixture.operatorSession.bindSalesperson();
    EXPECT_EQ(failureOf([&] { provider.updateConfig("https://outro.com.br"); }),
              "other: Configuração permitida somente a administradores.");
    EXPECT_EQ(provider.config().baseUrl(), "https://api.loja.com.br");
}

TEST(SyncProvider, ARekeyedProductIsToldWithItsOldAndNewIds)
{
    SyncFixture fixture;
    fixture.signIn();
    // Marks the products as not yet created on the backend, so the run has to upload them and take
    // over the ids it gets.
    fixture.database().exec("UPDATE product SET sync_status = 'pending_create'");
    QList<std::pair<QString, QString>> rekeyed;
    fixture.provider().onProductRekeyed = [&](const QString &oldId, const QString &newId) {
        rekeyed.append({oldId, newId});
        // Thrown after the ids are recorded: a listener's failure must neither stop the run nor
        // turn its result into an error.
        throw StateError(QStringLiteral("favoritos indisponíveis"));
    };
    ASSERT_TRUE(awaitTask(fixture.provider().syncAll()).isSuccess)
        << "a favourite left behind does not fail the run";
    ASSERT_EQ(rekeyed.size(), 1);
    EXPECT_EQ(rekeyed.first().first, QStringLiteral("arroz"));
    // The new id told to the listener is also the one the local catalog now uses.
    EXPECT_TRUE(fixture.catalog.getProductById(rekeyed.first().second).has_value());
}

// The exports read the store a page at a time on a worker: the text is the one the whole list
// gives, across pages, for sales created at the same instant, cancelled ones, several payments,
// accents and texts a spreadsheet would run.
TEST(SyncProvider, SalesExportsReadPageByPageGiveTheWholeListsText)
{
    SyncFixture fixture;
    fixture.addCustomer(QStringLiteral("c-1"), "Conceição Araújo", "11999990000",
                        "=123.456.789-09");
    using namespace fixtures;
    const TimePoint first = localTime(2026, 3, 4, 9, 0);
    for (int n = 0; n < 70; ++n) {
        // The number is padded to two digits, so 7 gives s07 and sorting the ids as text follows
        // the order of creation.
        SaleFields sale = counterSale(QStringLiteral("s%1").arg(n, 2, 10, QChar(u'0')));
        // Pairs of sales share their instant; the second is stored after the first.
        sale.createdAt = first + std::chrono::minutes(n / 2) + std::chrono::microseconds(n / 2 % 7);
        if (n % 5 == 1) {
            sale.operatorName = QStringLiteral("José \"Zé\" Gonçalves");
            sale.items.append(saleLine(sale.id, sale.id + QStringLiteral("-i2"),
                                       QStringLiteral("arroz"), QStringLiteral("Pão de açúcar"), 2,
                                       2.1));
            // The added line is 2 × 2.1 = 4.2 on top of the counter sale's 10, and the payments
            // below, 5 + 9.2, give the same 14.2.
            sale.totalAmount = 14.2;
            sale.payments = {
                salePaymentOf(sale.id + QStringLiteral("-p1"), PaymentMethod::pix, 5),
                salePaymentOf(sale.id + QStringLiteral("-p2"), PaymentMethod::creditCard, 9.2, 3)};
            sale.paidAmount = 14.2;
            sale.customerDocument = QStringLiteral("=123.456.789-09");
        }
        // These sales name the customer by id only, while the group above carries a document on
        // the sale itself, so both sources of customer data are exported.
        if (n % 5 == 3)
            sale.customerId = QStringLiteral("c-1");
        fixture.save(sale);
    }
    fixture.database().exec("UPDATE sale SET status = 3, sync_status = 'cancelled', "
                            "cancel_date = '2026-03-04T12:00:00.000' WHERE rowid % 9 = 4");

    SyncProvider &provider = fixture.provider();
    const QList<Sale> whole = fixture.sales.getAllSales();
    // Makes sure the expected text is built from all the sales; two equally short lists would
    // otherwise agree.
    ASSERT_EQ(whole.size(), 70);
    EXPECT_EQ(awaitTask(provider.exportSalesToCsv()), fixture.files.exportSalesToCsv(whole));
    EXPECT_EQ(awaitTask(provider.exportSalesToJson()), fixture.files.exportSalesToJson(whole));
}

// There is no sign-in here: import and exports work on local data and depend on the operator's
// role, not on a cloud session.
TEST(SyncProvider, CatalogImportAndSalesExportsAreForAdministrators)
{
    SyncFixture fixture;
    fixture.saveSale("s1");
    SyncProvider &provider = fixture.provider();
    EXPECT_EQ(awaitTask(provider.importCatalogFromJson(
                  R"({"products": [{"id": "p-1", "name": "Feijão", "price": 8}]})")),
              1);
    EXPECT_EQ(fixture.catalog.getProductById("p-1")->name(), QStringLiteral("Feijão"));
    // A bare list is accepted as well as an object with products, and an empty one imports nothing
    // without failing.
    EXPECT_EQ(awaitTask(provider.importCatalogFromJson("[]")), 0);
    // The line break before the id and the semicolon after it show that s1 opens a row of its own.
    EXPECT_TRUE(awaitTask(provider.exportSalesToCsv()).contains("\ns1;"));
    EXPECT_TRUE(awaitTask(provider.exportSalesToJson()).contains("\"id\": \"s1\""));

    fixture.operatorSession.bindSalesperson();
    // Each call waits for its task inside the lambda, so a refusal surfaces whether it is thrown
    // at once or carried by the task.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { awaitTask(provider.importCatalogFromJson("[]")); },
             [&] { awaitTask(provider.exportSalesToCsv()); },
             [&] { awaitTask(provider.exportSalesToJson()); },
         }) {
        EXPECT_FALSE(failureOf(call).isEmpty());
        EXPECT_THROW(call(), OperatorFailure);
    }
}

} // namespace
} // namespace pellacorda
