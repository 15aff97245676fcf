#pragma once

#include "core/domain/account_scope.h"
#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/local_account.h"
#include "features/auth/domain/remembered_access.h"
#include "features/auth/domain/user.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pellacorda {

class AuthRepository;
class HttpAuthRemoteDataSource;
class RememberedAccessStore;
struct BackendSignIn;

enum class ConnectionStatus { online, disconnected };
QString connectionStatusLabel(ConnectionStatus status);

// Who is signed in and the account flows: sign-in (local copy first, then the backend),
// registration (backend first), sign-out and the remembered access. One flow runs at a time; a
// counter taken at the start of each lets a restore still running see that it was overtaken.
class AuthProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // Makes the local database hold the data of the account whose credentials were just accepted
    // (none after a registration) and reloads what depends on it. A DatabaseError (the data could
    // not be made that account's) refuses the flow with its message; other failures are ignored.
    using AccountPreparation = std::function<QCoro::Task<>(std::optional<AccountScope> account)>;
    // Throws a DatabaseError, changing nothing, when the local data cannot be put aside for the
    // account of the given e-mail; a registration asks it before it asks the backend.
    using AccountCheck = std::function<void(const QString &email)>;

    // The stored form of a local password (a salted Argon2id verifier); StateError when hashing
    // is not possible.
    static QString hashPassword(const QString &password);

    AuthProvider(RememberedAccessStore &rememberedAccess,
                 HttpAuthRemoteDataSource &remote,
                 AuthRepository &accounts,
                 Clock clock = systemClock(),
                 QObject *parent = nullptr);
    ~AuthProvider() override;

    const std::optional<User> &user() const { return m_user; }
    bool isLoading() const { return m_loading; }
    bool isRestoring() const { return m_restoring; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    const std::optional<LocalAccount> &rememberedAccount() const { return m_rememberedAccount; }
    const std::optional<RememberedAccess> &rememberedAccess() const { return m_rememberedAccess; }
    bool pendingIssuerOnboarding() const { return m_pendingIssuerOnboarding; }
    const std::optional<QString> &registeredEmail() const { return m_registeredEmail; }
    const std::optional<QString> &registeredPhone() const { return m_registeredPhone; }
    ConnectionStatus connectionStatus() const { return m_connectionStatus; }

    QCoro::Task<bool> login(QString email,
                            QString password,
                            std::optional<QString> baseUrl,
                            AccountPreparation prepare,
                            bool remember);
    QCoro::Task<bool> registerAccount(std::optional<QString> baseUrl,
                                      QString email,
                                      QString name,
                                      AccountPreparation prepare,
                                      QString password,
                                      QString phone,
                                      AccountCheck refuseUnlessPreparable = {});
    // A StateError "Aguarde a operação atual antes de sair." while a flow runs; a failure to
    // forget the remembered access passes on and keeps the user signed in.
    QCoro::Task<> logout();
    void consumePendingIssuerOnboarding();

    // Starts the restore of the remembered access once, when nobody is signed in and no flow
    // runs; later calls await the same restore.
    QCoro::Task<> initializeRememberedAccess();
    QCoro::Task<bool> continueWithRememberedAccount();
    QCoro::Task<> dismissRememberedAccount();
    // Deletes the remembered access; failures pass on.
    QCoro::Task<> forgetRememberedLogin();

private:
    QCoro::Task<> restoreRememberedAccess();
    QCoro::Task<> rememberAfterSignIn(bool remember);
    QCoro::Task<> prepareAccount(const AccountPreparation &prepare,
                                 std::optional<AccountScope> account);
    void storeBackendCopy(const BackendSignIn &signIn, const QString &password);
    void startFlow();
    void finishFlow();
    // The local copy of the remembered account when it still is the one that was remembered:
    // same id and, at `now`, a valid record with the current credential stamp.
    std::optional<LocalAccount> stillRemembered(const RememberedAccess &record);

    RememberedAccessStore &m_store;
    HttpAuthRemoteDataSource &m_remote;
    AuthRepository &m_accounts;
    Clock m_clock;
    std::optional<User> m_user;
    bool m_loading = false;
    bool m_restoring = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<LocalAccount> m_rememberedAccount;
    std::optional<RememberedAccess> m_rememberedAccess;
    bool m_pendingIssuerOnboarding = false;
    std::optional<QString> m_registeredEmail;
    std::optional<QString> m_registeredPhone;
    ConnectionStatus m_connectionStatus = ConnectionStatus::disconnected;
    int m_flowCounter = 0;
    bool m_restoreStarted = false;
};

} // namespace pellacorda
