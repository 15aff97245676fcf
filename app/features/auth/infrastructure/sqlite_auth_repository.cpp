/*
 * Stores local accounts in SQLite, checks sign-ins against them and keeps the password of an
 * account that still waits for its upload. A sign-in finds the row by email, compares the password
 * and then renews secrets held in an older form. Accounts waiting for upload are listed by
 * getPendingSyncAccounts, and pendingUploadPassword gives the password of one. markAccountSynced
 * erases both stored copies, so the password must be read before that call.
 */
#include "features/auth/infrastructure/sqlite_auth_repository.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/transaction_guard.h"
#include "features/auth/domain/session_protector.h"
#include "features/auth/infrastructure/password_verifier.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <sodium.h>

namespace pellacorda {
namespace {

// The queries and the insert share this list. The insert binds by position, so toMap must give its
// fourteen values in this same order.
const char *const accountColumns =
    "id, name, email, phone, password_hash, raw_password, timezone, status, remote_user_id, "
    "created_at, synced_at, access_type, branch_owner_id, protected_password";

// Used for an unknown email and for a wrong password alike, so both cases read the same to the
// user.
const QString wrongCredentials = QStringLiteral("Email ou senha incorretos");

QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

} // namespace

SqliteAuthRepository::SqliteAuthRepository(DatabaseService &database,
                                           SessionProtector &protector,
                                           Clock clock)
    : m_database(database), m_protector(protector), m_clock(std::move(clock))
{
}

std::vector<LocalAccount> SqliteAuthRepository::accountsOf(SQLite::Statement &query)
{
    std::vector<LocalAccount> accounts;
    while (query.executeStep())
        accounts.push_back(LocalAccount::fromMap(rowOf(query)));
    return accounts;
}

std::optional<LocalAccount> SqliteAuthRepository::firstAccountOf(SQLite::Statement &query)
{
    std::vector<LocalAccount> found = accountsOf(query);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<LocalAccount> SqliteAuthRepository::getLocalAccountByEmail(const QString &email)
{
    SQLite::Statement query(m_database.database(),
                            std::string("SELECT ") + accountColumns +
                                " FROM local_account WHERE LOWER(email) = ? LIMIT 1");
    query.bind(1, normalizedEmail(email).toStdString());
    return firstAccountOf(query);
}

std::optional<LocalAccount> SqliteAuthRepository::getLocalAccountByUserId(const QString &userId)
{
    // One parameter serves both columns. The comparison in ORDER BY yields 1 for a row whose own
    // id matches and 0 for one that matches only by its remote id, so with DESC the local id wins
    // when two rows qualify.
    SQLite::Statement query(m_database.database(),
                            std::string("SELECT ") + accountColumns +
                                " FROM local_account WHERE id = ?1 OR remote_user_id = ?1 "
                                "ORDER BY id = ?1 DESC LIMIT 1");
    query.bind(1, userId.toStdString());
    return firstAccountOf(query);
}

QCoro::Task<User> SqliteAuthRepository::login(QString email, QString password)
{
    const std::optional<LocalAccount> account = getLocalAccountByEmail(email);
    if (!account)
        throw GeneralError(wrongCredentials);
    // Either the verifier or the clear-text copy is enough, so a row whose verifier does not match
    // still signs in while raw_password does.
    const PasswordVerifier::Match match = PasswordVerifier::check(account->passwordHash, password);
    const bool rawMatches =
        account->rawPassword && PasswordVerifier::secretsEqual(*account->rawPassword, password);
    if (match == PasswordVerifier::Match::none && !rawMatches)
        throw GeneralError(wrongCredentials);

    // A match by the clear-text copy alone leaves match at none, which also counts as needing a
    // new verifier.
    const bool newVerifier = match != PasswordVerifier::Match::current;
    if (newVerifier || account->rawPassword) {
        // The sign-in stands even when the stored secrets cannot be renewed now; the next one
        // tries again.
        try {
            co_await renewStoredSecrets(*account, password, newVerifier);
        } catch (const std::exception &error) {
            AppLogger::instance().warning(
                QStringLiteral("AUTH"),
                QStringLiteral("Não foi possível atualizar a senha guardada da conta local: %1")
                    .arg(displayTextOf(error)));
        }
    }
    co_return account->toUser();
}

QCoro::Task<>
SqliteAuthRepository::renewStoredSecrets(LocalAccount account, QString password, bool newVerifier)
{
    std::optional<QString> rawPassword = account.rawPassword;
    std::optional<QString> protectedPassword = account.protectedPassword;
    if (rawPassword) {
        // Without the protection the clear-text copy stays: dropping it would lose the upload.
        try {
            QByteArray plain = rawPassword->toUtf8();
            const QByteArray blob = co_await m_protector.protect(plain);
            sodium_memzero(plain.data(), size_t(plain.size()));
            // The variables change only once protect has succeeded, so a failure leaves both
            // columns as they were. Base64 turns the binary blob into text for its column.
            protectedPassword = QString::fromLatin1(blob.toBase64());
            rawPassword.reset();
        } catch (const std::exception &error) {
            AppLogger::instance().warning(
                QStringLiteral("AUTH"), QStringLiteral("Senha da conta pendente não protegida: %1")
                                            .arg(displayTextOf(error)));
        }
    }
    // Hashing may throw. Nothing has been written by then, and login logs the failure and still
    // completes the sign-in.
    const QString verifier = newVerifier ? PasswordVerifier::hash(password) : account.passwordHash;
    SQLite::Statement update(m_database.database(),
                             "UPDATE local_account SET password_hash = ?, raw_password = ?, "
                             "protected_password = ? WHERE id = ?");
    update.bind(1, verifier.toStdString());
    bindValue(update, 2,
              rawPassword ? nlohmann::ordered_json(rawPassword->toStdString()) : nullptr);
    bindValue(update, 3,
              protectedPassword ? nlohmann::ordered_json(protectedPassword->toStdString())
                                : nullptr);
    update.bind(4, account.id.toStdString());
    update.exec();
}

LocalAccount SqliteAuthRepository::registerLocalAccount(const LocalAccount &account)
{
    const nlohmann::ordered_json row = account.toMap();
    SQLite::Database &database = m_database.database();
    // The guard spans the lookup and the write, and commit is reached only when neither threw.
    TransactionGuard transaction(database);
    SQLite::Statement existing(database, "SELECT 1 FROM local_account WHERE LOWER(email) = ?");
    existing.bind(1, normalizedEmail(account.email).toStdString());
    if (!existing.executeStep()) {
        SQLite::Statement insert(database,
                                 std::string("INSERT INTO local_account (") + accountColumns +
                                     ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bindRow(insert, row);
        insert.exec();
    } else {
        // For an email that is already stored, only an account with status synced may overwrite
        // the row; another status is refused.
        if (account.status != AccountSyncStatus::synced)
            throw GeneralError(QStringLiteral("Este email já está cadastrado"));
        // The assignments follow the row's own key order, in which the values must then be bound.
        // A row of fourteen columns takes parameters 1 to 14, so the email in WHERE is parameter
        // 15.
        std::string assignments;
        for (const auto &[column, value] : row.items())
            assignments += (assignments.empty() ? "" : ", ") + column + " = ?";
        SQLite::Statement update(database, "UPDATE local_account SET " + assignments +
                                               " WHERE LOWER(email) = ?");
        bindRow(update, row);
        update.bind(int(row.size()) + 1, normalizedEmail(account.email).toStdString());
        update.exec();
    }
    transaction.commit();
    return account;
}

std::vector<LocalAccount> SqliteAuthRepository::getPendingSyncAccounts()
{
    SQLite::Statement query(m_database.database(),
                            std::string("SELECT ") + accountColumns +
                                " FROM local_account WHERE status = 'pending_sync' "
                                "ORDER BY created_at ASC");
    return accountsOf(query);
}

QCoro::Task<QString> SqliteAuthRepository::pendingUploadPassword(LocalAccount account)
{
    // The protected copy wins over a clear-text one, and a row with neither gives an empty string,
    // not an error. A failed unprotect passes on to the caller.
    if (account.protectedPassword) {
        const QByteArray blob = QByteArray::fromBase64(account.protectedPassword->toLatin1());
        QByteArray plain = co_await m_protector.unprotect(blob);
        const QString password = QString::fromUtf8(plain);
        sodium_memzero(plain.data(), size_t(plain.size()));
        co_return password;
    }
    co_return account.rawPassword.value_or(QString());
}

void SqliteAuthRepository::markAccountSynced(const QString &localId, const QString &remoteUserId)
{
    // One statement changes the status and drops both password copies, so the row cannot end up
    // synced with a password still stored. An unknown id changes no row and raises nothing.
    SQLite::Statement update(m_database.database(),
                             "UPDATE local_account SET status = 'synced', remote_user_id = ?, "
                             "synced_at = ?, raw_password = NULL, protected_password = NULL "
                             "WHERE id = ?");
    update.bind(1, remoteUserId.toStdString());
    update.bind(2, localIsoTimestamp(m_clock()).toStdString());
    update.bind(3, localId.toStdString());
    update.exec();
}

void SqliteAuthRepository::deleteSalespersonAccount(const QString &id)
{
    // The access_type condition keeps an account of another type in place even when its id
    // matches.
    SQLite::Statement remove(m_database.database(),
                             "DELETE FROM local_account WHERE id = ? AND access_type = 2");
    remove.bind(1, id.toStdString());
    remove.exec();
}

} // namespace pellacorda
