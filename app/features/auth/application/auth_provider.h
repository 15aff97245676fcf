#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/account_scope.h"
#include "features/auth/domain/connection_status.h"
#include "features/auth/domain/local_account.h"
#include "features/auth/domain/user.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

class AuthRepository;
class HttpAuthRemoteDataSource;
class RememberedAccessStore;
struct BackendSignIn;

// Who is signed in, and the account flows: sign-in (the local copy first, then the backend),
// registration (the backend first, then the local copy) and sign-out. Only one flow runs at a
// time. The cloud session (tokens, branch) is not kept here: it belongs to the sync service.
class AuthProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // Makes the local database hold the data of the account whose credentials were just accepted
    // (none after a registration) and reloads what depends on it. A DatabaseError (the data could
    // not be made that account's) refuses the flow with its message; other failures are ignored.
    using AccountPreparation = std::function<QCoro::Task<>(std::optional<AccountScope> account)>;

    AuthProvider(RememberedAccessStore &rememberedAccess,
                 HttpAuthRemoteDataSource &remote,
                 AuthRepository &accounts,
                 Clock clock = systemClock(),
                 QObject *parent = nullptr);

    const std::optional<User> &user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }
    // The last failure of a sign-in or registration, as the screen shows it.
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    bool isRestoring() const { return m_isRestoring; }
    // The stored account offered to continue without a password, while the login page shows it.
    const std::optional<LocalAccount> &rememberedAccount() const { return m_rememberedAccount; }
    // Incremented whenever a flow starts, so a restore still running sees it was overtaken.
    int flowCounter() const { return m_flowCounter; }
    bool pendingIssuerOnboarding() const { return m_pendingIssuerOnboarding; }
    const std::optional<QString> &registeredEmail() const { return m_registeredEmail; }
    const std::optional<QString> &registeredPhone() const { return m_registeredPhone; }
    ConnectionStatus connectionStatus() const { return m_connectionStatus; }

    // False at once while another flow runs; false with `error` set when the credentials are
    // refused everywhere.
    QCoro::Task<bool> login(QString email,
                            QString password,
                            std::optional<QString> baseUrl,
                            AccountPreparation prepare,
                            bool remember);
    // Creates the account at the backend and its local copy; false with `error` set (an
    // ERROR_AUTH_ code or the backend's message) when refused.
    QCoro::Task<bool> registerAccount(std::optional<QString> baseUrl,
                                      QString email,
                                      QString name,
                                      AccountPreparation prepare,
                                      QString password,
                                      QString phone);
    // StateError "Aguarde a operação atual antes de sair." while a flow runs; the failure to
    // forget the remembered access passes on and leaves the user signed in.
    QCoro::Task<> logout();
    void consumePendingIssuerOnboarding();

    // The verifier stored for a local password.
    static QString hashPassword(const QString &password);

private:
    // Starts a flow: counts it, marks it running and clears the last messages.
    void beginFlow();
    void endFlow();
    // Forgets the remembered access and, when asked, remembers this user's; a failure only sets
    // the notice.
    QCoro::Task<> rememberAfterSignIn(User user, bool remember);

    std::optional<User> m_user;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_isRestoring = false;
    std::optional<LocalAccount> m_rememberedAccount;
    int m_flowCounter = 0;
    bool m_pendingIssuerOnboarding = false;
    std::optional<QString> m_registeredEmail;
    std::optional<QString> m_registeredPhone;
    ConnectionStatus m_connectionStatus = ConnectionStatus::disconnected;

    RememberedAccessStore &m_rememberedAccess;
    HttpAuthRemoteDataSource &m_remote;
    AuthRepository &m_accounts;
    Clock m_clock;

    QCoro::Task<> prepareAccount(const AccountPreparation &prepare,
                                 std::optional<AccountScope> account);
    void storeBackendCopy(const BackendSignIn &signIn, const QString &password);
};

} // namespace pellacorda
