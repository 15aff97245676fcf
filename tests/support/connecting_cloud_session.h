#pragma once

// The sync state over a point of sale's stores: with a remembered session whose read waits until
// the test releases it (the cloud session is connecting meanwhile, nothing reaches a server), or
// signed in at the fake cloud.
#include "core/network/authenticated_http_client.h"
#include "core/utils/detached_task.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/domain/branch_directory.h"
#include "features/sync/domain/sync_session_store.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "features/sync/infrastructure/http_sync_remote_data_source.h"
#include "support/await_task.h"
#include "support/fake_cloud.h"
#include "support/pdv_fixture.h"

#include <qcoro/qcorotimer.h>

namespace pellacorda::fixtures {

// A remembered session whose read answers when the test says: the cloud session connects meanwhile.
class HeldSessionStore : public SyncSessionStore
{
public:
    QCoro::Task<std::optional<SyncSessionSnapshot>> read() override
    {
        constexpr std::chrono::milliseconds pause(5);
        while (!released)
            co_await QCoro::sleepFor(pause);
        co_return std::nullopt;
    }
    QCoro::Task<> write(SyncSessionSnapshot) override { co_return; }
    QCoro::Task<> clear() override { co_return; }

    bool released = false;
};

struct NoBranches : BranchDirectory
{
    QCoro::Task<std::optional<QList<Issuer>>> fetchBranches(QString, QString) override
    {
        co_return std::nullopt;
    }
};

// The sync state's dependencies over the counter's stores and the given remote parts.
inline SyncProviderDependencies counterSyncDependencies(PdvFixture &f,
                                                        CatalogRepository &catalog,
                                                        CustomerRepository &customers,
                                                        AccountBackend &auth,
                                                        HttpSyncRemoteDataSource &remote,
                                                        BranchDirectory &branches,
                                                        SyncSessionStore &sessionStore,
                                                        const FileExchangePort &files)
{
    return {
        .operatorSession = f.operatorSession.session,
        .auth = auth,
        .accounts = f.accounts,
        .catalog = catalog,
        .customers = customers,
        .issuers = f.issuers,
        .remote = remote,
        .multiBranch = remote,
        .branches = branches,
        .sales = f.sales,
        .salesHistory = f.salesHistory,
        .sessionStore = sessionStore,
        .files = files,
        .onConfigChanged = {},
        .defaultBaseUrl = QStringLiteral("https://api.pellacorda.invalid"),
    };
}

// The sync state over the counter's stores; nothing here reaches a server.
struct ConnectingCloudSession
{
    explicit ConnectingCloudSession(PdvFixture &f)
        : catalog(f.service())
        , customers(f.service())
        , provider(counterSyncDependencies(
              f, catalog, customers, auth, remote, branches, sessionStore, files))
    {
    }

    // Starts restoring the remembered session, which stays connecting until `release`.
    void startConnecting()
    {
        runDetached([](SyncProvider &sync) -> QCoro::Task<> {
            QString email = QStringLiteral("ana@example.com");
            co_await sync.tryRestoreSession(std::move(email));
        }(provider));
    }
    void release() { sessionStore.released = true; }

    SqliteCatalogRepository catalog;
    SqliteCustomerRepository customers;
    HttpAuthRemoteDataSource auth;
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{}};
    FileExchangeService files;
    HttpSyncRemoteDataSource remote{client, files};
    NoBranches branches;
    HeldSessionStore sessionStore;
    SyncProvider provider;
};

// The sync state over the counter's stores, signed in at the fake cloud, each request of the
// sync client bounded by `requestLimit`; tests hold the backend's answers afterwards.
struct SignedInCounterCloud
{
    SignedInCounterCloud(PdvFixture &f, std::chrono::milliseconds requestLimit)
        : catalog(f.service())
        , customers(f.service())
        , remote(client, files, requestLimit)
        , provider(counterSyncDependencies(
              f, catalog, customers, auth, remote, remote, sessionStore, files))
    {
        provider.updateConfig(backend.baseAddress());
        client.updateBaseUrl(backend.baseAddress());
        signedIn =
            awaitTask(provider.authenticateApi(cloud.account().email, cloud.account().password));
        backend.clearRequests();
    }

    static FakeBackend &trusted(FakeBackend &backend)
    {
        FakeBackend::trustTestAuthority();
        return backend;
    }

    FakeBackend backend;
    FakeCloud cloud{trusted(backend)};
    SqliteCatalogRepository catalog;
    SqliteCustomerRepository customers;
    HttpAuthRemoteDataSource auth;
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{
        [this] { return provider.config().authToken(); },
        [this] { return provider.config().refreshToken(); },
        [this] { return provider.config().branchOwnerId(); },
        [] { return std::optional<QString>(QStringLiteral("device-1")); },
        [] { return QStringLiteral("caixa-01"); },
        [] {},
        [this](const QString &token) { provider.updateAccessToken(token); },
    }};
    FileExchangeService files;
    HttpSyncRemoteDataSource remote;
    HeldSessionStore sessionStore;
    SyncProvider provider;
    bool signedIn = false;
};

} // namespace pellacorda::fixtures
