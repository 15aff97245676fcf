#pragma once

#include "core/utils/change_notifier.h"
#include "features/issuer/domain/digital_certificate_info.h"
#include "features/issuer/domain/issuer.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pellacorda {

class IssuerProvider;

// The backend as the company's screens reach it: the cloud session, the issuer sent up, the
// account's branches and the digital certificate. The sync implements it; the company screens
// work without it. Announces a change when the session or a sync run changes.
class IssuerCloud : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    virtual bool hasSession() const = 0;
    // A sync run is under way.
    virtual bool isSyncing() const = 0;
    // Why the last exchange failed.
    virtual std::optional<QString> lastError() const = 0;

    // Makes the local issuer a branch of the account, sends its local edit, or adopts the
    // account's branches. Never raises but for the permission (OperatorFailure): false with
    // `lastError` telling why.
    virtual QCoro::Task<bool> syncIssuerWithCloud() = 0;
    // The backend's branches when they can be read, else the stored ones.
    virtual QCoro::Task<QList<Issuer>> refreshBranches(IssuerProvider *issuers) = 0;
    // Raise ERROR_ codes.
    virtual QCoro::Task<DigitalCertificateInfo>
    uploadDigitalCertificate(QByteArray certificate, QString fileName, QString password) = 0;
    virtual QCoro::Task<std::optional<DigitalCertificateInfo>> fetchDigitalCertificate() = 0;
};

} // namespace pellacorda
