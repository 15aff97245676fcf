/*
 * Exercises sign-in, registration and the queue of accounts waiting for upload on a repository
 * over a test database. Most starting rows are written with plain SQL beside the repository, so
 * the tests can begin from older stored forms and see which columns a call changed. A successful
 * sign-in also migrates the row: it leaves an Argon2id verifier and, while the account waits for
 * upload, moves the clear password into protected form if the session host can do so. Marking the
 * account as synced then drops the protected copy.
 */
#include "features/auth/infrastructure/sqlite_auth_repository.h"

#include "core/config/app_config.h"
#include "features/auth/infrastructure/password_verifier.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/secure_session_host.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

// The older verifier is Base64 over a fixed prefix followed by the UTF-8 password, with no salt,
// so the same password gives the same text.
QString legacyVerifier(const QString &password)
{
    return QString::fromLatin1((AppConfig::legacyPasswordPrefix() + password.toUtf8()).toBase64());
}

// The repository is built from database and host and reads time from now at each call, so it is
// declared after all three.
struct Accounts
{
    // A row as earlier versions or the account flows left it.
    void insert(const QString &email,
                const QString &verifier,
                std::optional<QString> rawPassword = std::nullopt,
                const QString &status = QStringLiteral("synced"),
                const QString &createdAt = QStringLiteral("2025-01-02T10:00:00.000"),
                const char *accessType = "1")
    {
        SQLite::Statement insert(
            database.database(),
            "INSERT INTO local_account (id, name, email, phone, password_hash, raw_password, "
            "status, created_at, access_type) VALUES (?, 'Ana', ?, '11999990000', ?, ?, ?, ?, ?)");
        insert.bind(1, ("id-" + email).toStdString());
        insert.bind(2, email.toStdString());
        insert.bind(3, verifier.toStdString());
        // A parameter left unbound is stored as NULL, which is how a row without a clear password
        // looks.
        if (rawPassword)
            insert.bind(4, rawPassword->toStdString());
        insert.bind(5, status.toStdString());
        insert.bind(6, createdAt.toStdString());
        insert.bind(7, accessType); // text, as some earlier versions stored it
        insert.exec();
    }

    QString column(const QString &email, const char *name)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement; the
        // e-mail must match the stored text exactly.
        SQLite::Statement query(database.database(), std::string("SELECT ") + name +
                                                          " FROM local_account WHERE email = ?");
        query.bind(1, email.toStdString());
        query.executeStep();
        // NULL gets a text of its own, so a cleared column can be told from one holding an empty
        // string.
        return query.getColumn(0).isNull()
                   ? QStringLiteral("<null>")
                   : QString::fromStdString(query.getColumn(0).getString());
    }

    QString loginFailure(const QString &email, const QString &password)
    {
        return failureOf([&] { fixtures::awaitTask(repository.login(email, password)); });
    }

    fixtures::TestDatabase database;
    fixtures::SecureSessionHost host;
    TimePoint now = TimePoint{} + 480000h;
    SqliteAuthRepository repository{database.service(), host.protector, [this] { return now; }};
};

const QString kEmail = QStringLiteral("ana@loja.com");

TEST(SqliteAuthRepositoryTest, LocalSignInAcceptsEachStoredFormAndRefusesEverythingElse)
{
    // Argon2id salts each hash, so hashing the same password again gives another text. Sharing
    // this one lets the end of the loop see that a current verifier was left as it was.
    const QString current = PasswordVerifier::hash(QStringLiteral("certa1"));
    struct Row
    {
        const char *name;
        QString verifier;
        std::optional<QString> rawPassword;
        QString typedEmail;
        QString typedPassword;
        QString failure;
    };
    // In the clear-text row the verifier belongs to velha, so certa1 is accepted through
    // raw_password alone. The refused rows include certa, a mere beginning of the right password,
    // and the Base64 text itself, which must not pass as the password it holds.
    const Row rows[] = {
        {"the one-way form with the right password", current, {}, kEmail, "certa1", {}},
        {"the e-mail is looked up trimmed and in lower case", current, {}, " ANA@Loja.com ",
         "certa1", {}},
        {"the older Base64 form with the right password", legacyVerifier("certa1"), {}, kEmail,
         "certa1", {}},
        {"a legacy clear-text password equal to the typed one", legacyVerifier("velha"),
         QStringLiteral("certa1"), kEmail, "certa1", {}},
        {"a wrong password", current, {}, kEmail, "errada", "GeneralError: Email ou senha incorretos"},
        {"a wrong password against the older form", legacyVerifier("certa1"), {}, kEmail,
         "certa", "GeneralError: Email ou senha incorretos"},
        {"the older form's text itself is no password", legacyVerifier("certa1"), {}, kEmail,
         legacyVerifier("certa1"), "GeneralError: Email ou senha incorretos"},
        {"an unknown e-mail", current, {}, "outra@loja.com", "certa1",
         "GeneralError: Email ou senha incorretos"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Accounts accounts;
        accounts.insert(kEmail, row.verifier, row.rawPassword);
        EXPECT_EQ(accounts.loginFailure(row.typedEmail, row.typedPassword), row.failure);
        const QString stored = accounts.column(kEmail, "password_hash");
        if (!row.failure.isEmpty()) {
            EXPECT_EQ(stored, row.verifier); // a refusal changes nothing
            continue;
        }
        // Every accepted sign-in leaves a one-way verifier of the typed password.
        EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
        // The prefix alone proves no match: after the clear-text row the new verifier must fit
        // certa1 and no longer velha.
        EXPECT_EQ(PasswordVerifier::check(stored, row.typedPassword),
                  PasswordVerifier::Match::current);
        if (row.verifier == current) {
            EXPECT_EQ(stored, current); // a current verifier is not rewritten
        }
    }
}

TEST(SqliteAuthRepositoryTest, SignInGivesTheStoredUserWithItsRole)
{
    Accounts accounts;
    // The access type goes in as the text 2 and must come back as the number 2 with the role
    // seller.
    accounts.insert(kEmail, legacyVerifier("certa1"), {}, "synced", "2025-01-02T10:00:00.000", "2");
    const User user = fixtures::awaitTask(accounts.repository.login(kEmail, "certa1"));
    EXPECT_EQ(user, (User{"id-ana@loja.com", "Ana", "seller", kEmail, 2}));
}

TEST(SqliteAuthRepositoryTest, APendingPasswordIsProtectedAtSignInAndDroppedOnceUploaded)
{
    Accounts accounts;
    accounts.insert(kEmail, legacyVerifier("certa1"), QStringLiteral("certa1"), "pending_sync");
    // Signing in is what swaps the clear password for its protected form, which the column holds
    // as Base64 text. The upload later gets the password back from there.
    fixtures::awaitTask(accounts.repository.login(kEmail, "certa1"));

    EXPECT_EQ(accounts.column(kEmail, "raw_password"), "<null>");
    EXPECT_EQ(QByteArray::fromBase64(accounts.column(kEmail, "protected_password").toLatin1()),
              fixtures::SecureSessionHost::protectedForm("certa1"));
    const LocalAccount pending = accounts.repository.getPendingSyncAccounts().at(0);
    EXPECT_EQ(fixtures::awaitTask(accounts.repository.pendingUploadPassword(pending)), "certa1");

    accounts.repository.markAccountSynced(pending.id, QStringLiteral("remote-9"));
    EXPECT_EQ(accounts.column(kEmail, "protected_password"), "<null>");
    EXPECT_EQ(accounts.column(kEmail, "status"), "synced");
    EXPECT_EQ(accounts.column(kEmail, "remote_user_id"), "remote-9");
    // The injected clock stands still, so the stored time can be compared exactly.
    EXPECT_EQ(accounts.column(kEmail, "synced_at"), localIsoTimestamp(accounts.now));
    EXPECT_TRUE(accounts.repository.getPendingSyncAccounts().empty());
}

TEST(SqliteAuthRepositoryTest, WithoutProtectionTheClearPasswordStaysForTheUpload)
{
    Accounts accounts;
    // The host has to be unavailable before sign-in, when protection is attempted. The verifier is
    // still brought up to date, but raw_password stays, since the upload needs the password and no
    // protected copy exists.
    accounts.host.answer = fixtures::SecureSessionHost::Answer::unavailable;
    accounts.insert(kEmail, legacyVerifier("certa1"), QStringLiteral("certa1"), "pending_sync");
    EXPECT_EQ(accounts.loginFailure(kEmail, "certa1"), QString());
    EXPECT_EQ(accounts.column(kEmail, "raw_password"), "certa1");
    EXPECT_EQ(accounts.column(kEmail, "protected_password"), "<null>");
    EXPECT_TRUE(accounts.column(kEmail, "password_hash").startsWith("$argon2id$"));
    const LocalAccount pending = *accounts.repository.getLocalAccountByEmail(kEmail);
    EXPECT_EQ(fixtures::awaitTask(accounts.repository.pendingUploadPassword(pending)), "certa1");
}

TEST(SqliteAuthRepositoryTest, PendingAccountsComeOldestFirst)
{
    Accounts accounts;
    // The rows go in as March, January, February, so insertion order cannot produce the expected
    // list, and the oldest row must be left out for being synced.
    accounts.insert("c@loja.com", "x", {}, "pending_sync", "2025-03-01T00:00:00.000");
    accounts.insert("a@loja.com", "x", {}, "synced", "2025-01-01T00:00:00.000");
    accounts.insert("b@loja.com", "x", {}, "pending_sync", "2025-02-01T00:00:00.000");
    QStringList emails;
    for (const LocalAccount &account : accounts.repository.getPendingSyncAccounts())
        emails << account.email;
    EXPECT_EQ(emails, (QStringList{"b@loja.com", "c@loja.com"}));
}

TEST(SqliteAuthRepositoryTest, RegisteringInsertsOrUpdatesASyncedCopyAndRefusesAPendingDuplicate)
{
    Accounts accounts;
    LocalAccount account;
    account.id = QStringLiteral("42");
    account.name = QStringLiteral("Ana");
    account.email = QStringLiteral(" Ana@Loja.com ");
    account.phone = QStringLiteral("00000000000");
    account.passwordHash = PasswordVerifier::hash("certa1");
    account.status = AccountSyncStatus::synced;
    account.createdAt = QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9));
    account.accessType = 2;
    account.branchOwnerId = QStringLiteral("branch-7");
    accounts.repository.registerLocalAccount(account);
    // The account went in with blanks and capitals in its e-mail but is found under the trimmed
    // lower-case form, and toMap gives equal results for both.
    EXPECT_EQ(accounts.repository.getLocalAccountByEmail(kEmail)->toMap(), account.toMap());

    LocalAccount renamed = account;
    renamed.name = QStringLiteral("Ana Maria");
    renamed.email = kEmail;
    accounts.repository.registerLocalAccount(renamed);
    EXPECT_EQ(accounts.column(kEmail, "name"), "Ana Maria");

    // A synced account may overwrite the row with its e-mail, as the renaming did; a pending one
    // with the same e-mail is refused and leaves the stored name alone.
    LocalAccount pending = renamed;
    pending.status = AccountSyncStatus::pendingSync;
    pending.name = QStringLiteral("Outra");
    EXPECT_EQ(failureOf([&] { accounts.repository.registerLocalAccount(pending); }),
              "GeneralError: Este email já está cadastrado");
    EXPECT_EQ(accounts.column(kEmail, "name"), "Ana Maria");
}

} // namespace
} // namespace pellacorda
