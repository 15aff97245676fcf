#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/operation_authorization.h"
#include "features/auth/domain/operator_identity.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class LocalAccessModeStore;

// Who operates the counter now and what that person may do, plus the administrator consents
// (`OperationAuthorization`) issued for them. One exists per run; the authentication gate binds
// the signed-in user to it. Refusals are `OperatorFailure`s.
class OperatorSessionProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // Checks an administrator's login and password; none when they are not accepted. Never fails.
    using AdministratorVerifier = std::function<QCoro::Task<std::optional<OperatorIdentity>>(
        QString login, QString password)>;

    OperatorSessionProvider(AdministratorVerifier verifyAdministrator,
                            LocalAccessModeStore &accessModeStore,
                            Clock clock = systemClock(),
                            QObject *parent = nullptr);

    // Records the access mode (a failure to save it is ignored) and opens the session for checks.
    // Only the first call does anything.
    void initialize();
    bool isInitialized() const { return m_initialized; }

    // Binds the signed-in user, or nobody when `userId` is none. A change drops every consent.
    void bindCompany(const std::optional<QString> &userId,
                     bool isSalesperson,
                     const std::optional<QString> &userName);
    std::optional<QString> boundUserId() const { return m_boundUserId; }
    int generation() const { return m_generation; }

    // Set while an account flow (sign-in, registration, logout) runs; every check then fails.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    bool canAdminister() const;
    std::optional<OperatorIdentity> actor() const;

    // Raises OperatorFailure unless the operator holds the permission.
    void requirePermission(OperatorPermission permission) const;

    // The consent to use for `action` on `operationId`: a new self-issued one for an operator who
    // may administer, otherwise `authorization` itself when it is the stored, unexpired record for
    // this operator, action, target and reason. Validation never consumes the record.
    OperationAuthorization
    validateAuthorization(AuthorizationAction action,
                          const QString &operationId,
                          const std::optional<OperationAuthorization> &authorization = std::nullopt,
                          const std::optional<QString> &reason = std::nullopt);
    // Issues a consent once the administrator's credentials are accepted.
    QCoro::Task<OperationAuthorization> authorizeAdministrator(AuthorizationAction action,
                                                               QString email,
                                                               QString password,
                                                               QString operationId,
                                                               std::optional<QString> reason);
    // Removes the record stored under the authorisation's token and returns it (none when absent).
    std::optional<OperationAuthorization>
    consumeAuthorization(const OperationAuthorization &authorization);
    // Whether an unexpired consent the session holds was given by `authorizerId`: that
    // administrator's credentials were accepted during this session.
    bool holdsAuthorizationBy(const QString &authorizerId) const;

private:
    OperationAuthorization issue(const OperatorIdentity &authorizer,
                                 AuthorizationAction action,
                                 const QString &operationId,
                                 const std::optional<QString> &reason);

    AdministratorVerifier m_verifyAdministrator;
    LocalAccessModeStore &m_accessModeStore;
    Clock m_clock;
    std::optional<QString> m_boundUserId;
    bool m_boundIsSalesperson = false;
    std::optional<QString> m_boundUserName;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_busy = false;
    int m_generation = 0;
    QHash<QString, OperationAuthorization> m_authorizations;
};

} // namespace pellacorda
