#pragma once

// The sync provider over a real database with the real stores, the fake cloud behind the shared
// HTTP client, and a branch directory the test answers.
#include "core/config/preferences_store.h"
#include "core/network/authenticated_http_client.h"
#include "core/storage/background_reader.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "features/sync/application/sync_issuer_cloud.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/domain/branch_directory.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "features/sync/infrastructure/http_sync_remote_data_source.h"
#include "features/sync/infrastructure/local_sync_session_store.h"
#include "support/await_task.h"
#include "support/fake_cloud.h"
#include "support/preference_files.h"
#include "support/sale_store_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pellacorda::fixtures {

inline const QString defaultSyncBase = QStringLiteral("https://api.pellacorda.invalid");

// The backend's branch list as a test sets it: none stands for an exchange that failed.
struct ListedBranches : BranchDirectory
{
    QCoro::Task<std::optional<QList<Issuer>>> fetchBranches(QString, QString) override
    {
        ++calls;
        co_return answer;
    }
    std::optional<QList<Issuer>> answer = QList<Issuer>{};
    int calls = 0;
};

// The provider over a real database with the real stores and the fake cloud behind the shared
// client, whose callbacks read the provider's configuration at each call.
struct SyncFixture : SaleStoreFixture
{
    // `requestTimeout` bounds each backend request of the sync client.
    explicit SyncFixture(std::chrono::milliseconds requestTimeout = std::chrono::seconds(2))
        : requestTimeout(requestTimeout)
    {
        openSession();
    }

    static FakeBackend &trusted(FakeBackend &backend)
    {
        FakeBackend::trustTestAuthority();
        return backend;
    }

    QString base() const { return backend.baseAddress(); }

    SyncProvider &provider()
    {
        if (!m_provider) {
            m_provider = std::make_unique<SyncProvider>(SyncProviderDependencies{
                .operatorSession = operatorSession.session,
                .auth = auth,
                .accounts = accounts,
                .catalog = catalog,
                .customers = customers,
                .issuers = issuers,
                .remote = remote,
                .multiBranch = remote,
                .branches = branchesFromBackend ? static_cast<BranchDirectory &>(remote) : branches,
                .sales = sales,
                .salesHistory = salesHistory,
                .sessionStore = sessionStore,
                .files = files,
                .onConfigChanged =
                    [this](const SyncConfig &config) {
                        ++configChanges;
                        client.updateBaseUrl(config.baseUrl());
                    },
                .defaultBaseUrl = defaultSyncBase,
                .clock = [this] { return now; },
                .autoSyncInterval = autoSyncInterval,
            });
            QObject::connect(m_provider.get(), &SyncProvider::changed, [this] { ++notifications; });
        }
        return *m_provider;
    }

    // The company screens' view of the provider, as the program publishes it.
    IssuerCloud &issuerCloud()
    {
        if (!m_issuerCloud)
            m_issuerCloud = std::make_unique<SyncIssuerCloud>(provider());
        return *m_issuerCloud;
    }

    // Points the provider at the fake and signs in there.
    void signIn()
    {
        provider().updateConfig(base());
        ASSERT_TRUE(
            awaitTask(provider().authenticateApi(cloud.account().email, cloud.account().password)));
    }

    void saveSale(const QString &id, SaleFields fields = {})
    {
        fields = fields.id.isEmpty() ? counterSale(id) : fields;
        save(fields);
    }

    // Background runs hold `this`: a test lets them end before the fixture goes.
    bool settled()
    {
        QTest::qWait(50);
        return QTest::qWaitFor(
            [this] { return provider().status() != SyncStatusState::inProgress; }, 5000);
    }

    QStringList syncedSales()
    {
        QStringList ids;
        SQLite::Statement query(database(),
                                "SELECT id FROM sale WHERE sync_status = 'synced' ORDER BY id");
        while (query.executeStep())
            ids.append(QString::fromStdString(query.getColumn(0).getString()));
        return ids;
    }

    QStringList cloudSales() const
    {
        QStringList ids;
        for (const auto &[id, sale] : cloud.sales)
            ids.append(QString::fromStdString(id));
        return ids;
    }

    FakeBackend backend;
    FakeCloud cloud{trusted(backend)};
    SqliteCatalogRepository catalog{service()};
    SqliteCustomerRepository customers{service()};
    SqliteIssuerRepository issuers{service()};
    BackgroundReader reads{service()};
    SqliteSalesHistoryReader salesHistory{service(), reads};
    ListedBranches branches;
    // Set before the provider is first read: the branch list comes from the fake cloud, as in
    // the program, instead of from `branches`.
    bool branchesFromBackend = false;
    PreferenceFiles preferenceFiles;
    PreferencesStore preferences{preferenceFiles.newPath()};
    LocalSyncSessionStore sessionStore{preferences, protector};
    HttpAuthRemoteDataSource auth;
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{
        [this] { return m_provider ? m_provider->config().authToken() : std::nullopt; },
        [this] { return m_provider ? m_provider->config().refreshToken() : std::nullopt; },
        [this] { return m_provider ? m_provider->config().branchOwnerId() : std::nullopt; },
        [] { return std::optional<QString>(QStringLiteral("device-1")); },
        [] { return QStringLiteral("caixa-01"); },
        [this] {
            if (m_provider)
                m_provider->clearSession();
        },
        [this](const QString &token) {
            if (m_provider)
                m_provider->updateAccessToken(token);
        },
    }};
    FileExchangeService files;
    std::chrono::milliseconds requestTimeout;
    HttpSyncRemoteDataSource remote{client, files, requestTimeout};
    std::chrono::milliseconds autoSyncInterval = std::chrono::seconds(120);
    int configChanges = 0;
    int notifications = 0;

private:
    std::unique_ptr<SyncProvider> m_provider;
    std::unique_ptr<SyncIssuerCloud> m_issuerCloud;
};

} // namespace pellacorda::fixtures
