/*
 * Follows a remembered access from the sign-in that writes it to the next start that offers it,
 * and through the ways it is dropped. The fixture keeps the files, accounts and clock, while
 * restart() builds a fresh provider over them to stand for a new run of the program. A record is
 * checked when it is loaded and again when the user continues with it, and it must be within its
 * lifetime and match the account's current password verifier. Tests therefore sign in first,
 * change something, and only then restart or continue.
 */
#include "features/auth/infrastructure/password_verifier.h"
#include "support/await_task.h"
#include "support/sign_in_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using namespace std::chrono_literals;

const QString anaEmail = QStringLiteral("ana@loja.com");
const QString anaPassword = QStringLiteral("segredo1");

struct RememberedFixture : fixtures::SignInFixture
{
    // Uses anaPassword for whatever email is given and passes an empty preparation step, so the
    // sign-in depends on the credentials alone.
    bool signIn(bool remember, const QString &email = anaEmail)
    {
        return awaitTask(auth.login(email, anaPassword, backend.baseAddress(), {}, remember));
    }

    // Must name the same file that the store writes, because the tests check for its presence and
    // overwrite it directly.
    QString filePath() const { return folder.filePath(QStringLiteral("remembered_access.dat")); }

    // A new run of the program over the same files.
    std::unique_ptr<AuthProvider> restart()
    {
        // The new provider works on the fixture's store, remote, accounts and clock, so it has to
        // be destroyed before the fixture. Declaring it after f in each test ensures that.
        auto next = std::make_unique<AuthProvider>(store, remote, accounts, [this] { return now; });
        awaitTask(next->initializeRememberedAccess());
        return next;
    }
};

TEST(AuthProviderRememberedAccessTest, ASignInWithTheBoxTickedIsOfferedAtTheNextStart)
{
    RememberedFixture f;
    const LocalAccount ana = f.storeLocalAccount(QStringLiteral("  Ana@Loja.com"), anaPassword);
    ASSERT_TRUE(f.signIn(true, QStringLiteral(" ANA@loja.com ")));
    EXPECT_EQ(f.auth.notice(), std::nullopt);
    ASSERT_TRUE(QFile::exists(f.filePath()));
    // Looks at the text given to the protector before protection, so the password must be absent
    // from the record itself and not merely unreadable in the file.
    EXPECT_FALSE(f.protector.lastPlain.contains(anaPassword.toUtf8()));

    // The last second at which the record still holds. At exactly maxLifetime it counts as
    // expired, as the first row of the next test shows.
    f.now += RememberedAccess::maxLifetime - 1s;
    auto next = f.restart();
    EXPECT_FALSE(next->isRestoring());
    ASSERT_TRUE(next->rememberedAccount().has_value());
    EXPECT_EQ(next->rememberedAccount()->id, ana.id);
    EXPECT_EQ(next->rememberedAccess()->email, anaEmail);

    // No password is given here: the record stands in for it. Once the user is signed in, the
    // offer is withdrawn.
    ASSERT_TRUE(awaitTask(next->continueWithRememberedAccount()));
    EXPECT_EQ(next->user()->userId, ana.id);
    EXPECT_EQ(next->rememberedAccount(), std::nullopt);
    EXPECT_EQ(next->connectionStatus(), ConnectionStatus::disconnected);
}

TEST(AuthProviderRememberedAccessTest, RecordsThatNoLongerHoldAreDroppedWithTheirNotice)
{
    // The first notice is for a record that could be read but no longer holds, the second for one
    // that could not be read at all.
    const QString changed = QStringLiteral("O acesso lembrado expirou ou mudou. Entre novamente.");
    const QString unreadable =
        QStringLiteral("Não foi possível recuperar o acesso lembrado. Entre novamente.");
    struct Row
    {
        const char *name;
        std::function<void(RememberedFixture &)> change;
        QString notice;
    };
    const Row rows[] = {
        {"expired", [](RememberedFixture &f) { f.now += RememberedAccess::maxLifetime; }, changed},
        {"issued in the future", [](RememberedFixture &f) { f.now -= 1h; }, changed},
        {"password changed",
         [](RememberedFixture &f) {
             // Only the verifier is replaced; the id and email stay the same. That is enough to
             // void the record, so a password change ends a remembered access.
             LocalAccount row = *f.accounts.getLocalAccountByEmail(anaEmail);
             row.passwordHash = PasswordVerifier::hash(QStringLiteral("outra1"));
             f.accounts.registerLocalAccount(row);
         },
         changed},
        {"damaged file",
         [](RememberedFixture &f) {
             // Opening for writing empties the file first, and the QFile closes when the lambda
             // ends, so the restart reads just the garbage.
             QFile file(f.filePath());
             file.open(QIODevice::WriteOnly);
             file.write("garbage");
         },
         unreadable},
        {"protection unavailable",
         [](RememberedFixture &f) {
             f.protector.failure = QStringLiteral("Proteção da sessão indisponível.");
         },
         unreadable},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RememberedFixture f;
        f.storeLocalAccount(anaEmail, anaPassword);
        ASSERT_TRUE(f.signIn(true));
        // Must come between the sign-in and the restart: the record has to be written while
        // everything still works and then be found changed.
        row.change(f);
        auto next = f.restart();
        EXPECT_EQ(next->rememberedAccount(), std::nullopt);
        EXPECT_EQ(next->notice(), row.notice);
        // Holds for the unreadable records as well, so the start after this one finds no file and
        // has nothing to complain about.
        EXPECT_FALSE(QFile::exists(f.filePath()));
    }
}

TEST(AuthProviderRememberedAccessTest, ContinuingChecksTheRecordAgainAtThatMoment)
{
    RememberedFixture f;
    f.storeLocalAccount(anaEmail, anaPassword);
    ASSERT_TRUE(f.signIn(true));
    auto next = f.restart();
    ASSERT_TRUE(next->rememberedAccount().has_value());

    // The card stayed on screen past the record's expiry.
    f.now += RememberedAccess::maxLifetime;
    EXPECT_FALSE(awaitTask(next->continueWithRememberedAccount()));
    EXPECT_EQ(next->user(), std::nullopt);
    EXPECT_EQ(next->rememberedAccount(), std::nullopt);
    EXPECT_EQ(next->notice(),
              QStringLiteral("O acesso lembrado expirou ou mudou. Entre novamente."));
    EXPECT_FALSE(QFile::exists(f.filePath()));
}

TEST(AuthProviderRememberedAccessTest, UntickedSignInDismissAndLogoutForget)
{
    RememberedFixture f;
    f.storeLocalAccount(anaEmail, anaPassword);
    ASSERT_TRUE(f.signIn(true));
    ASSERT_TRUE(QFile::exists(f.filePath()));
    awaitTask(f.auth.logout());
    EXPECT_FALSE(QFile::exists(f.filePath()));
    EXPECT_EQ(f.auth.user(), std::nullopt);

    ASSERT_TRUE(f.signIn(true));
    // The second sign-in, without the box, has to remove the record that the first one wrote, not
    // just skip writing its own.
    ASSERT_TRUE(f.signIn(false));
    EXPECT_FALSE(QFile::exists(f.filePath()));

    ASSERT_TRUE(f.signIn(true));
    auto next = f.restart();
    awaitTask(next->dismissRememberedAccount());
    EXPECT_EQ(next->rememberedAccount(), std::nullopt);
    EXPECT_FALSE(QFile::exists(f.filePath()));
}

TEST(AuthProviderRememberedAccessTest, AFailureToRememberKeepsTheUserSignedInWithANotice)
{
    RememberedFixture f;
    f.storeLocalAccount(anaEmail, anaPassword);
    // Set after the account is stored, so the failure hits the saving of the record. By then the
    // credentials have been accepted, and login still returns true.
    f.protector.failure = QStringLiteral("Proteção da sessão indisponível.");
    ASSERT_TRUE(f.signIn(true));
    EXPECT_TRUE(f.auth.user().has_value());
    EXPECT_EQ(f.auth.notice(),
              QStringLiteral("Login concluído, mas não foi possível lembrar este acesso."));
}

TEST(AuthProviderRememberedAccessTest, ABackendSignInIsRememberedUnderItsLocalCopy)
{
    RememberedFixture f;
    // No local account is stored beforehand, so the sign-in itself must create the copy that the
    // record points to; after the restart the account is found under the backend's user id.
    ASSERT_TRUE(awaitTask(
        f.auth.login(f.account.email, f.account.password, f.backend.baseAddress(), {}, true)));
    EXPECT_EQ(f.auth.user()->userId, f.account.userId);
    EXPECT_EQ(f.auth.notice(), std::nullopt);
    auto next = f.restart();
    ASSERT_TRUE(next->rememberedAccount().has_value());
    EXPECT_EQ(next->rememberedAccount()->id, f.account.userId);
}

} // namespace
} // namespace pellacorda
