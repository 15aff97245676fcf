/*
 * Runs the account flows of the application: sign-in, registration, sign-out and the offer to go
 * on with a remembered account. A flow opens with startFlow and closes with finishFlow, and the
 * loading flag between them turns other flows away. Restoring the remembered access has its own
 * flag, and compares the flow counter to see whether a sign-out or dismissal overtook it. Failures
 * end up as an error or notice text, and listeners are notified to read the new state.
 */
#include "features/auth/application/auth_provider.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_phone.h"
#include "core/logging/app_logger.h"
#include "core/storage/database_service.h"
#include "features/auth/domain/auth_repository.h"
#include "features/auth/domain/remembered_access_store.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/password_verifier.h"

#include <qcoro/qcorosignal.h>

namespace pellacorda {
namespace {

const char *const expiredOrChanged = "O acesso lembrado expirou ou mudou. Entre novamente.";
const char *const notRecovered = "Não foi possível recuperar o acesso lembrado. Entre novamente.";
const char *const notRemembered = "Login concluído, mas não foi possível lembrar este acesso.";

// Microseconds since the epoch in hexadecimal, so 255 would give "user-ff". It is a provisional
// id: registerAccount replaces it when the backend returns its own.
QString localAccountId(TimePoint now)
{
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return QStringLiteral("user-") + QString::number(micros, 16);
}

} // namespace

QString connectionStatusLabel(ConnectionStatus status)
{
    return status == ConnectionStatus::online ? QStringLiteral("Conectado à Nuvem")
                                              : QStringLiteral("Modo Local / 100% Offline");
}

AuthProvider::AuthProvider(RememberedAccessStore &rememberedAccess,
                           HttpAuthRemoteDataSource &remote,
                           AuthRepository &accounts,
                           Clock clock,
                           QObject *parent)
    : ChangeNotifier(parent)
    , m_store(rememberedAccess)
    , m_remote(remote)
    , m_accounts(accounts)
    , m_clock(std::move(clock))
{
}

AuthProvider::~AuthProvider() = default;

// Raising the counter makes a restore still in progress drop its result. Listeners are not told
// here, so that the caller can clear its old messages first and notify once.
void AuthProvider::startFlow()
{
    ++m_flowCounter;
    m_loading = true;
}

// Every way out after startFlow has to come through here; otherwise the loading flag stays set and
// later sign-ins, registrations and sign-outs are turned away.
void AuthProvider::finishFlow()
{
    m_loading = false;
    notifyListeners();
}

QCoro::Task<bool> AuthProvider::login(QString email,
                                      QString password,
                                      std::optional<QString> baseUrl,
                                      AccountPreparation prepare,
                                      bool remember)
{
    // A call during another flow or a restore answers false and leaves the error text alone, so
    // false does not imply a new message.
    if (m_loading || m_restoring)
        co_return false;
    startFlow();
    m_error.reset();
    m_rememberedAccount.reset();
    m_notice.reset();
    notifyListeners();
    email = email.trimmed().toLower();

    std::optional<User> local;
    std::optional<QString> localBranchOwner;
    try {
        local = co_await m_accounts.login(email, password);
        if (const auto stored = m_accounts.getLocalAccountByEmail(email))
            localBranchOwner = stored->branchOwnerId;
    } catch (...) {
        // Unknown here, a wrong password or an unreadable database: the backend decides.
    }

    // The backend attempt stands in its own try block because C++ does not allow co_await inside a
    // catch handler. An empty `local` is what carries the failed local attempt over to here.
    try {
        if (local) {
            // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
            const AccountScope scope{local->userEmail, local->isSalesperson(), localBranchOwner};
            co_await prepareAccount(prepare, scope);
            m_user = local;
        } else {
            const BackendSignIn signIn = co_await m_remote.loginWithApi(email, password, baseUrl);
            // Before the local copy is written: preparing for another shop removes its rows.
            const AccountScope scope{signIn.userEmail, signIn.accessType == 2,
                                     signIn.branchOwnerId};
            co_await prepareAccount(prepare, scope);
            // A copy that cannot be written is only logged there, so the sign-in still succeeds;
            // the account then has no fresh copy for the next offline sign-in.
            storeBackendCopy(signIn, password);
            m_user = User{signIn.userId, signIn.userName, signIn.role(), signIn.userEmail,
                          signIn.accessType};
        }
    } catch (const std::exception &failure) {
        // The user is assigned last in both branches, so a failure before that leaves m_user as it
        // was.
        m_error = displayTextOf(failure);
        finishFlow();
        co_return false;
    }
    // Must follow the assignment of m_user, whose e-mail and id it reads. It runs with false too,
    // since it also removes the record of an earlier sign-in.
    co_await rememberAfterSignIn(remember);
    finishFlow();
    co_return true;
}

// Runs the caller's preparation step, if one was given. A DatabaseError goes on to the caller and
// ends the sign-in or registration; other standard exceptions are logged and the flow continues.
// Both callers that write a local copy do so after this returns.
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

// The local copy lets the account sign in offline next time. Only a profile that was read says
// what the account may do; without one an earlier copy keeps what it learned and only takes the
// new password, and no copy is made, so the next sign-in asks the backend again.
void AuthProvider::storeBackendCopy(const BackendSignIn &signIn, const QString &password)
{
    try {
        const QDateTime now = toLocalDateTime(m_clock());
        LocalAccount copy;
        // Three cases: a profile that was read fills a new copy, an unread one reuses the earlier
        // copy, and with neither nothing is written.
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
            // The other stored forms of the password are dropped, so the hash set below is the
            // only one this copy carries.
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

QCoro::Task<bool> AuthProvider::registerAccount(std::optional<QString> baseUrl,
                                                QString email,
                                                QString name,
                                                AccountPreparation prepare,
                                                QString password,
                                                QString phone,
                                                AccountCheck refuseUnlessPreparable)
{
    // Same gate as in login. After it the order matters: checks on the input, then the refusal
    // check, the backend, the preparation, the local copy, and the signed-in state last.
    if (m_loading || m_restoring)
        co_return false;
    startFlow();
    m_error.reset();
    notifyListeners();
    try {
        name = name.trimmed();
        email = email.trimmed().toLower();
        // A leading plus sign selects the international rules for both the normalizing and the
        // validity check; without it the number is treated as Brazilian.
        const bool international = phone.trimmed().startsWith(u'+');
        const QString normalizedPhone = international ? InternationalPhone::normalize(phone, false)
                                                      : BrazilianPhone::normalize(phone);
        if (name.size() < 2)
            throw GeneralError(QStringLiteral("ERROR_AUTH_NAME_INVALID"));
        if (!email.contains(u'@') || !email.contains(u'.'))
            throw GeneralError(QStringLiteral("ERROR_AUTH_EMAIL_INVALID"));
        if (!InternationalPhone::isValid(phone, !international))
            throw GeneralError(QStringLiteral("ERROR_AUTH_PHONE_INVALID"));
        if (password.size() < 5)
            throw GeneralError(QStringLiteral("ERROR_AUTH_PASSWORD_INVALID"));

        // One reading of the clock serves the id, the creation time and later the sync time, so
        // the three agree.
        const TimePoint now = m_clock();
        LocalAccount account;
        account.id = localAccountId(now);
        account.name = name;
        account.email = email;
        account.phone = normalizedPhone;
        account.passwordHash = hashPassword(password);
        account.createdAt = toLocalDateTime(now);
        // An account the backend created but this machine then refused would be of no use
        // here: the refusal comes first, and nothing is sent.
        if (refuseUnlessPreparable)
            refuseUnlessPreparable(email);
        // An address that is missing or only blanks falls back to the one sanitizeUrl gives for
        // none.
        const QString base = baseUrl && !baseUrl->trimmed().isEmpty()
                                 ? baseUrl->trimmed()
                                 : HttpAuthRemoteDataSource::sanitizeUrl(std::nullopt);
        const nlohmann::ordered_json created =
            co_await m_remote.registerUser(account, password, base);
        // The id may come as a string or as a number: "42" and 42 both become the text 42. When it
        // is missing, null or blank, the provisional id stays.
        if (const auto id = created.find("id"); id != created.end() && !id->is_null()) {
            const QString text =
                QString::fromStdString(id->is_string() ? id->get<std::string>() : id->dump())
                    .trimmed();
            if (!text.isEmpty())
                account.id = text;
        }
        account.status = AccountSyncStatus::synced;
        // Set after the id was settled, so the local and the remote id are the same.
        account.remoteUserId = account.id;
        account.syncedAt = account.createdAt;
        // Before the local copy is written, as at a sign-in: when the earlier shop's data cannot
        // be put aside, no copy of the new account stays on this machine to sign in with.
        const std::optional<AccountScope> nobodyYet;
        co_await prepareAccount(prepare, nobodyYet);
        m_accounts.registerLocalAccount(account);

        // Reached only once the backend and the local store have both accepted the account; an
        // exception before this leaves the user and the onboarding flag untouched.
        m_connectionStatus = ConnectionStatus::online;
        m_user = account.toUser();
        m_pendingIssuerOnboarding = true;
        m_registeredEmail = email;
        m_registeredPhone = normalizedPhone;
        // Registration does not remember the account; the call removes any record left by someone
        // else.
        co_await rememberAfterSignIn(false);
        finishFlow();
        co_return true;
    } catch (const std::exception &failure) {
        m_error = displayTextOf(failure);
    }
    finishFlow();
    co_return false;
}

QCoro::Task<> AuthProvider::logout()
{
    // Unlike the sign-in flows this throws when another flow is running. A running restore does
    // not block it: startFlow raises the counter and the restore discards what it read.
    if (m_loading)
        throw StateError(QStringLiteral("Aguarde a operação atual antes de sair."));
    startFlow();
    notifyListeners();
    try {
        // The stored record goes first, while the user is still signed in. If that fails, m_user
        // is kept, the error text is set and the exception reaches the caller, so the sign-out can
        // be tried again.
        m_store.clear();
        m_rememberedAccess.reset();
        m_accounts.logout();
    } catch (...) {
        m_error =
            QStringLiteral("Não foi possível encerrar o acesso lembrado. Tente sair novamente.");
        finishFlow();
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
    finishFlow();
    co_return;
}

void AuthProvider::consumePendingIssuerOnboarding()
{
    // Without a pending onboarding nothing changes, so listeners are not woken.
    if (!m_pendingIssuerOnboarding)
        return;
    m_pendingIssuerOnboarding = false;
    notifyListeners();
}

QCoro::Task<> AuthProvider::initializeRememberedAccess()
{
    // The restore starts at most once per provider, and only while nobody is signed in and no flow
    // runs. Other callers fall through and wait for one in progress, if there is one.
    if (!m_restoreStarted && !m_user && !m_loading) {
        m_restoreStarted = true;
        co_await restoreRememberedAccess();
        co_return;
    }
    // The signal also fires for other changes, so the flag is tested again after each wake-up.
    while (m_restoring)
        co_await qCoro(this, &ChangeNotifier::changed);
}

// Returns the account only if the record is still valid at this moment, its e-mail still finds an
// account, and both the id and the credential stamp match. A change to any of these since the
// record was issued gives none.
std::optional<LocalAccount> AuthProvider::stillRemembered(const RememberedAccess &record)
{
    if (!record.isValidAt(m_clock()))
        return std::nullopt;
    std::optional<LocalAccount> account = m_accounts.getLocalAccountByEmail(record.email);
    if (!account || account->id != record.accountId ||
        credentialStampOf(*account) != record.credentialStamp)
        return std::nullopt;
    return account;
}

QCoro::Task<> AuthProvider::restoreRememberedAccess()
{
    // Kept to compare after the read. If a dismissal or sign-out comes while the read is
    // suspended, the counter goes from, say, 0 to 1 and the record is neither offered nor cleared
    // here.
    const int counter = m_flowCounter;
    m_restoring = true;
    m_notice.reset();
    notifyListeners();
    try {
        const std::optional<RememberedAccess> record = co_await m_store.read();
        // Having no record is the normal case of nothing remembered: no offer and no notice.
        if (record && counter == m_flowCounter) {
            if (std::optional<LocalAccount> account = stillRemembered(*record)) {
                m_rememberedAccess = record;
                m_rememberedAccount = std::move(account);
            } else {
                m_store.clear();
                m_notice = QString::fromUtf8(expiredOrChanged);
            }
        }
    } catch (...) {
        if (counter == m_flowCounter) {
            m_notice = QString::fromUtf8(notRecovered);
            // A record that could not be restored is removed as well. A second failure is
            // swallowed because the notice already tells the user to sign in again.
            try {
                m_store.clear();
            } catch (...) {
            }
        }
    }
    // The flag has to fall before the notification: initializeRememberedAccess wakes on it, and
    // would go back to waiting if it still saw the flag set.
    m_restoring = false;
    notifyListeners();
}

QCoro::Task<> AuthProvider::rememberAfterSignIn(bool remember)
{
    try {
        // Cleared before looking at `remember`, so a sign-in without it also ends the earlier
        // record.
        m_store.clear();
        m_rememberedAccess.reset();
        if (!remember)
            co_return;
        // The record is issued from the stored account, not from m_user. After a backend sign-in
        // whose copy was not written there may be none, and the user gets the notice below.
        const std::optional<LocalAccount> account =
            m_accounts.getLocalAccountByEmail(m_user->userEmail);
        if (!account || account->id != m_user->userId)
            throw StateError(QStringLiteral("Conta local não recuperável."));
        RememberedAccess record = RememberedAccess::issue(*account, m_clock());
        co_await m_store.write(std::move(record));
    } catch (...) {
        // A notice and not an error: the sign-in itself stands, and login still answers true.
        m_notice = QString::fromUtf8(notRemembered);
    }
}

QCoro::Task<bool> AuthProvider::continueWithRememberedAccount()
{
    if (!m_rememberedAccount || m_loading || m_restoring)
        co_return false;
    startFlow();
    m_error.reset();
    m_notice.reset();
    notifyListeners();
    try {
        // Checked again now: the record may have expired or the account changed since start-up.
        const std::optional<LocalAccount> account =
            m_rememberedAccess ? stillRemembered(*m_rememberedAccess) : std::nullopt;
        // The account must also be the one that was offered on screen, not merely a valid one.
        if (account && account->id == m_rememberedAccount->id) {
            m_rememberedAccount.reset();
            m_user = account->toUser();
            // No backend was asked in this flow, so the session begins as a local one.
            m_connectionStatus = ConnectionStatus::disconnected;
            finishFlow();
            co_return true;
        }
        m_store.clear();
        m_rememberedAccount.reset();
        m_rememberedAccess.reset();
        m_notice = QString::fromUtf8(expiredOrChanged);
    } catch (...) {
        // Only the offer is withdrawn on an exception; the notice asks for a normal sign-in.
        m_rememberedAccount.reset();
        m_notice = QString::fromUtf8(notRecovered);
    }
    finishFlow();
    co_return false;
}

QCoro::Task<> AuthProvider::dismissRememberedAccount()
{
    // Makes a restore that is still reading drop its result, which would otherwise bring the
    // dismissed offer back.
    ++m_flowCounter;
    m_rememberedAccount.reset();
    m_rememberedAccess.reset();
    m_notice.reset();
    m_error.reset();
    // The offer is already gone from memory, so a store that cannot be cleared does not stop the
    // dismissal.
    try {
        m_store.clear();
    } catch (...) {
    }
    notifyListeners();
    co_return;
}

// Removes the record without touching the offer or the signed-in user, and without notifying. Here
// a failure of the store reaches the caller, and the record in memory is then kept.
QCoro::Task<> AuthProvider::forgetRememberedLogin()
{
    m_store.clear();
    m_rememberedAccess.reset();
    co_return;
}

QString AuthProvider::hashPassword(const QString &password)
{
    return PasswordVerifier::hash(password);
}

} // namespace pellacorda
