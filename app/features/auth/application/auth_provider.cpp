#include "features/auth/application/auth_provider.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_phone.h"
#include "core/logging/app_logger.h"
#include "core/utils/json_values.h"
#include "features/auth/domain/auth_repository.h"
#include "features/auth/domain/remembered_access_store.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/password_verifier.h"
#include "features/catalog/infrastructure/database_service.h"

#include <chrono>

namespace pellacorda {
namespace {

QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// "user-" and the time in microseconds in lower-case hexadecimal.
QString newLocalAccountId(TimePoint now)
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return QStringLiteral("user-") + QString::number(qulonglong(micros), 16);
}

} // namespace

AuthProvider::AuthProvider(RememberedAccessStore &rememberedAccess,
                           HttpAuthRemoteDataSource &remote,
                           AuthRepository &accounts,
                           Clock clock,
                           QObject *parent)
    : ChangeNotifier(parent)
    , m_rememberedAccess(rememberedAccess)
    , m_remote(remote)
    , m_accounts(accounts)
    , m_clock(std::move(clock))
{
}

QString AuthProvider::hashPassword(const QString &password)
{
    return PasswordVerifier::hash(password);
}

void AuthProvider::beginFlow()
{
    ++m_flowCounter;
    m_isLoading = true;
    m_error.reset();
    m_notice.reset();
    m_rememberedAccount.reset();
    notifyListeners();
}

void AuthProvider::endFlow()
{
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> AuthProvider::prepareAccount(const AccountPreparation &prepare,
                                           std::optional<AccountScope> account)
{
    if (!prepare)
        co_return;
    try {
        co_await prepare(std::move(account));
    } catch (const DatabaseError &) {
        // Another shop's data could not be put aside: signing in over it would show it.
        throw;
    } catch (const std::exception &error) {
        AppLogger::instance().warning(
            QStringLiteral("AUTH"),
            QStringLiteral("Falha ao preparar os dados da conta: %1").arg(displayTextOf(error)));
    }
}

QCoro::Task<bool> AuthProvider::login(QString email,
                                      QString password,
                                      std::optional<QString> baseUrl,
                                      AccountPreparation prepare,
                                      bool remember)
{
    if (m_isLoading || m_isRestoring)
        co_return false;
    beginFlow();
    const QString login = normalizedEmail(email);

    std::optional<User> local;
    std::optional<QString> localBranchOwner;
    try {
        local = co_await m_accounts.login(login, password);
        if (const auto stored = m_accounts.getLocalAccountByEmail(login))
            localBranchOwner = stored->branchOwnerId;
    } catch (const std::exception &) {
        // Unknown here, another password or an unreadable copy: the backend decides.
    }

    try {
        if (local) {
            // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
            const AccountScope scope{local->userEmail, local->isSalesperson(), localBranchOwner};
            co_await prepareAccount(prepare, scope);
            m_user = local;
        } else {
            const BackendSignIn signIn = co_await m_remote.loginWithApi(login, password, baseUrl);
            const AccountScope scope{signIn.userEmail, signIn.accessType == 2,
                                     signIn.branchOwnerId};
            co_await prepareAccount(prepare, scope);
            storeBackendCopy(signIn, password);
            m_user = User{signIn.userId, signIn.userName, signIn.role(), signIn.userEmail,
                          signIn.accessType};
        }
    } catch (const std::exception &error) {
        m_error = displayTextOf(error);
        endFlow();
        co_return false;
    }
    co_await rememberAfterSignIn(*m_user, remember);
    endFlow();
    co_return true;
}

// The local copy lets the account sign in offline next time. Only a profile that was read says
// what the account may do; without one an earlier copy keeps what it learned and only takes the
// new password, and no copy is made, so the next sign-in asks the backend again.
void AuthProvider::storeBackendCopy(const BackendSignIn &signIn, const QString &password)
{
    try {
        const QDateTime now = toLocalDateTime(m_clock());
        LocalAccount copy;
        if (signIn.profileRead) {
            copy.id = signIn.userId;
            copy.name = signIn.userName;
            copy.email = signIn.userEmail;
            copy.phone = QString::fromLatin1(LocalAccount::backendSignInPhone);
            copy.remoteUserId = signIn.userId;
            copy.createdAt = now;
            copy.accessType = signIn.accessType;
            copy.branchOwnerId = signIn.branchOwnerId;
        } else if (const auto earlier = m_accounts.getLocalAccountByEmail(signIn.userEmail)) {
            copy = *earlier;
            copy.rawPassword.reset();
            copy.protectedPassword.reset();
        } else {
            return;
        }
        copy.passwordHash = hashPassword(password);
        copy.timezone = QString::fromLatin1(LocalAccount::defaultTimezone);
        copy.status = AccountSyncStatus::synced;
        copy.syncedAt = now;
        m_accounts.registerLocalAccount(copy);
    } catch (const std::exception &error) {
        AppLogger::instance().warning(
            QStringLiteral("AUTH"),
            QStringLiteral("Cópia local da conta não gravada: %1").arg(displayTextOf(error)));
    }
}

QCoro::Task<> AuthProvider::rememberAfterSignIn(User user, bool remember)
{
    try {
        co_await m_rememberedAccess.forget();
        if (!remember)
            co_return;
        const std::optional<LocalAccount> row = m_accounts.getLocalAccountByEmail(user.userEmail);
        if (!row || row->id != user.userId)
            throw StateError(QStringLiteral("Conta local não recuperável."));
        co_await m_rememberedAccess.remember(*row);
    } catch (const std::exception &) {
        m_notice = QStringLiteral("Login concluído, mas não foi possível lembrar este acesso.");
    }
}

QCoro::Task<bool> AuthProvider::registerAccount(std::optional<QString> baseUrl,
                                                QString email,
                                                QString name,
                                                AccountPreparation prepare,
                                                QString password,
                                                QString phone)
{
    if (m_isLoading || m_isRestoring)
        co_return false;
    ++m_flowCounter;
    m_isLoading = true;
    m_error.reset();
    notifyListeners();

    User user;
    QString normalizedPhone;
    try {
        const QString trimmedName = name.trimmed();
        const QString login = normalizedEmail(email);
        const bool international = phone.trimmed().startsWith(u'+');
        normalizedPhone = international ? InternationalPhone::normalize(phone, false)
                                        : BrazilianPhone::normalize(phone);
        if (trimmedName.size() < 2)
            throw GeneralError(QStringLiteral("ERROR_AUTH_NAME_INVALID"));
        if (!login.contains(u'@') || !login.contains(u'.'))
            throw GeneralError(QStringLiteral("ERROR_AUTH_EMAIL_INVALID"));
        if (!InternationalPhone::isValid(phone.trimmed(), !international))
            throw GeneralError(QStringLiteral("ERROR_AUTH_PHONE_INVALID"));
        if (password.size() < 5)
            throw GeneralError(QStringLiteral("ERROR_AUTH_PASSWORD_INVALID"));

        const TimePoint now = m_clock();
        LocalAccount account;
        account.id = newLocalAccountId(now);
        account.name = trimmedName;
        account.email = login;
        account.phone = normalizedPhone;
        account.passwordHash = hashPassword(password);
        account.createdAt = toLocalDateTime(now);
        const QString base = HttpAuthRemoteDataSource::sanitizeUrl(
            baseUrl ? std::optional<QString>(baseUrl->trimmed()) : std::nullopt);
        const nlohmann::ordered_json created =
            co_await m_remote.registerUser(account, password, base);
        const QString remoteId = JsonValues::text(created, "id").value_or(QString()).trimmed();
        if (!remoteId.isEmpty())
            account.id = remoteId;

        account.status = AccountSyncStatus::synced;
        account.remoteUserId = account.id;
        account.syncedAt = account.createdAt;
        m_accounts.registerLocalAccount(account);

        m_connectionStatus = ConnectionStatus::online;
        const std::optional<AccountScope> nobodyYet;
        co_await prepareAccount(prepare, nobodyYet);
        user = User{account.id, account.name, QStringLiteral("admin"), account.email, 1};
    } catch (const std::exception &error) {
        m_error = displayTextOf(error);
        endFlow();
        co_return false;
    }
    m_user = user;
    m_pendingIssuerOnboarding = true;
    m_registeredEmail = user.userEmail;
    m_registeredPhone = normalizedPhone;
    co_await rememberAfterSignIn(user, false);
    endFlow();
    co_return true;
}

QCoro::Task<> AuthProvider::logout()
{
    if (m_isLoading)
        throw StateError(QStringLiteral("Aguarde a operação atual antes de sair."));
    ++m_flowCounter;
    m_isLoading = true;
    notifyListeners();
    try {
        co_await m_rememberedAccess.forget();
        m_accounts.logout();
    } catch (const std::exception &) {
        m_error =
            QStringLiteral("Não foi possível encerrar o acesso lembrado. Tente sair novamente.");
        endFlow();
        throw;
    }
    m_user.reset();
    m_pendingIssuerOnboarding = false;
    m_registeredEmail.reset();
    m_registeredPhone.reset();
    m_rememberedAccount.reset();
    m_notice.reset();
    m_error.reset();
    m_connectionStatus = ConnectionStatus::disconnected;
    endFlow();
}

void AuthProvider::consumePendingIssuerOnboarding()
{
    if (!m_pendingIssuerOnboarding)
        return;
    m_pendingIssuerOnboarding = false;
    notifyListeners();
}

} // namespace pellacorda
