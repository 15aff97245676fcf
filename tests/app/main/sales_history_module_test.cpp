#include "main/modules/sales_history_module.h"

#include "core/utils/provider_tree.h"
#include "engine/local_binary_messenger.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/domain/sale_cancellation_activity.h"
#include "main/app_services.h"
#include "main/shared_objects.h"
#include "support/await_task.h"
#include "support/fake_cloud.h"

#include <gtest/gtest.h>

#include <memory>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// The history's NFC-e operations speak through the sync's session as it is when they start: a
// base URL set after the history was made is the one asked.
TEST(SalesHistoryModuleTest, NfceOperationsReadTheSyncSessionWhenTheyStart)
{
    fixtures::FakeBackend::trustTestAuthority();
    fixtures::FakeBackend backend;
    fixtures::FakeCloud cloud(backend);
    engine::LocalBinaryMessenger messenger;
    AppServices services(messenger);
    services.operatorSession.initialize();
    services.operatorSession.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    std::unique_ptr<ProviderTree> tree = buildProviderTree(services);
    SalesHistoryProvider &history = tree->read<SalesHistoryProvider>();
    const QString key = QStringLiteral("35250000000000000000000000000000000000000123");
    services.nfce.service.persistRecord(NfceRecord({.id = QStringLiteral("nfce-1"),
                                                    .saleId = QStringLiteral("v1"),
                                                    .accessKey = key,
                                                    .number = 123,
                                                    .issuedAt = systemClock()()}));

    services.sync.provider.updateConfig(backend.baseAddress());
    const SaleCancellationActivity &activity = tree->read<SaleCancellationActivity>();
    QCoro::Task<QString> download = history.downloadNfceXml(QStringLiteral("v1"));
    // Leaving the system waits while an NFC-e operation is out at the backend.
    EXPECT_TRUE(activity.isCancelling());
    try {
        awaitTask(std::move(download));
    } catch (const std::exception &) {
        // No access token: the backend refuses, which is not what is looked at here.
    }
    EXPECT_FALSE(activity.isCancelling());
    const auto asked = backend.requestsTo(QStringLiteral("/api/v1/nfe/download/"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().query.queryItemValue(QStringLiteral("key")), key);
}

} // namespace
} // namespace pellacorda
