/*
 * Adapts the sync provider to the interface the company screens use. It keeps no state of its own:
 * queries read the provider at the time of the call, and operations hand back the provider's own
 * task.
 */
#include "features/sync/application/sync_issuer_cloud.h"

#include "features/sync/application/sync_provider.h"

namespace pellacorda {

SyncIssuerCloud::SyncIssuerCloud(SyncProvider &sync, QObject *parent)
    : IssuerCloud(parent), m_sync(sync)
{
    // Passes the provider's change signal on as this object's own, so listeners here learn of new
    // status or errors.
    connect(&sync, &ChangeNotifier::changed, this, &ChangeNotifier::changed);
}

bool SyncIssuerCloud::hasSession() const
{
    // A session here means the sync is configured; no connection is tried.
    return m_sync.config().isConfigured();
}

bool SyncIssuerCloud::isSyncing() const
{
    return m_sync.status() == SyncStatusState::inProgress;
}

std::optional<QString> SyncIssuerCloud::lastError() const
{
    return m_sync.lastError();
}

QCoro::Task<bool> SyncIssuerCloud::syncIssuerWithCloud()
{
    return m_sync.syncIssuerWithCloud();
}

QCoro::Task<QList<Issuer>> SyncIssuerCloud::refreshBranches(IssuerProvider *issuers)
{
    return m_sync.refreshBranches(issuers);
}

QCoro::Task<DigitalCertificateInfo> SyncIssuerCloud::uploadDigitalCertificate(
    QByteArray certificate, QString fileName, QString password)
{
    return m_sync.uploadDigitalCertificate(std::move(certificate), std::move(fileName),
                                           std::move(password));
}

QCoro::Task<std::optional<DigitalCertificateInfo>> SyncIssuerCloud::fetchDigitalCertificate()
{
    return m_sync.fetchDigitalCertificate();
}

} // namespace pellacorda
