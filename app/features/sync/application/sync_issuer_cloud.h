#pragma once

#include "features/issuer/application/issuer_cloud.h"

namespace pellacorda {

class SyncProvider;

// The company screens' backend, served by the sync: its session, its runs and its exchanges.
class SyncIssuerCloud : public IssuerCloud
{
    Q_OBJECT
public:
    // `sync` must outlive this.
    explicit SyncIssuerCloud(SyncProvider &sync, QObject *parent = nullptr);

    bool hasSession() const override;
    bool isSyncing() const override;
    std::optional<QString> lastError() const override;

    QCoro::Task<bool> syncIssuerWithCloud() override;
    QCoro::Task<QList<Issuer>> refreshBranches(IssuerProvider *issuers) override;
    QCoro::Task<DigitalCertificateInfo>
    uploadDigitalCertificate(QByteArray certificate, QString fileName, QString password) override;
    QCoro::Task<std::optional<DigitalCertificateInfo>> fetchDigitalCertificate() override;

private:
    SyncProvider &m_sync;
};

} // namespace pellacorda
