/*
 * Checks how a sign-in picks between the local account copy and the backend, and what it hands to
 * the preparation step that runs before the user is let in. The Auth fixture wires a real
 * provider, repository and HTTP client to a fake backend, and its prepare callback records each
 * account scope it receives. The tests follow one path: a matching local copy signs in offline,
 * otherwise the backend is asked, preparation runs, and the local copy is written or updated. A
 * database failure during preparation stops that path, while another failure lets it go on.
 */
#include "features/auth/application/auth_provider.h"

#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/password_verifier.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/fake_session_protector.h"
#include "support/local_account_fixture.h"
#include "support/test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeBackend;
using fixtures::FakeResponse;
using namespace std::chrono_literals;

// The members are built in declaration order and the provider keeps using the ones above it, so
// the stores, the remote and the clock must stay declared before it. Several lambdas capture this,
// so an Auth must stay where it was constructed.
struct Auth
{
    Auth()
    {
        // The members already exist when this body runs, so the backend can be given the account's
        // answers here.
        FakeBackend::trustTestAuthority();
        fixtures::serveAccount(backend, account);
    }

    // Signs in with the page's preparation step recording what it was given.
    bool login(const QString &email, const QString &password, bool remember = false)
    {
        return awaitTask(provider.login(email, password, backend.baseAddress(), prepare, remember));
    }
    bool registerAccount(const QString &name,
                         const QString &email,
                         const QString &phone,
                         const QString &password)
    {
        return awaitTask(
            provider.registerAccount(backend.baseAddress(), email, name, prepare, password, phone));
    }
    // Writes the copy straight into the repository, past the provider. Access type 1 is an
    // administrator and 2 a salesperson; the branch is fixed to branch-7 so a test can see it
    // arrive in the prepared scope.
    void storeAccount(const QString &email, const QString &password, int accessType = 1)
    {
        LocalAccount copy = fixtures::syncedLocalAccount(QStringLiteral("local-") + email,
                                                         QStringLiteral("Conta Local"), email,
                                                         password, accessType);
        copy.branchOwnerId = QStringLiteral("branch-7");
        repository.registerLocalAccount(copy);
    }
    std::optional<LocalAccount> stored(const QString &email)
    {
        return repository.getLocalAccountByEmail(email);
    }

    fixtures::FakeAccount account;
    FakeBackend backend;
    fixtures::TestDatabase database;
    fixtures::FakeSessionProtector protector;
    // Stands still unless a test moves it; the repository and the provider both read this one
    // value.
    TimePoint now = std::chrono::system_clock::now();
    SqliteAuthRepository repository{database.service(), protector, [this] { return now; }};
    HttpAuthRemoteDataSource remote{nullptr, 3000ms};
    QTemporaryDir folder;
    WindowsRememberedAccessStore remembered{protector, [this] { return folder.path(); }};
    AuthProvider provider{remembered, remote, repository, [this] { return now; }};
    std::vector<std::optional<AccountScope>> prepared;
    // Runs inside the preparation step. A test replaces it with a function that throws to make the
    // preparation fail.
    std::function<void()> duringPreparation = [] {};
    // The scope is recorded before the hook runs, so a hook that throws still leaves its entry in
    // prepared.
    AuthProvider::AccountPreparation prepare =
        [this](std::optional<AccountScope> scope) -> QCoro::Task<> {
        prepared.push_back(scope);
        duringPreparation();
        co_return;
    };
};

TEST(AuthProviderAccountScopeTest, AKnownLocalAccountSignsInWithoutTheBackend)
{
    Auth auth;
    auth.storeAccount(QStringLiteral("caixa@loja.com"), QStringLiteral("local1"), 2);
    // The stored email is in lower case without spaces, so this sign-in succeeds only if the typed
    // one is trimmed and lowered before the lookup.
    EXPECT_TRUE(auth.login(QStringLiteral("  Caixa@Loja.com "), QStringLiteral("local1"), true));

    EXPECT_TRUE(auth.backend.requests().empty());
    EXPECT_EQ(auth.provider.user(),
              (User{"local-caixa@loja.com", "Conta Local", "seller", "caixa@loja.com", 2}));
    EXPECT_FALSE(auth.provider.isLoading());
    EXPECT_EQ(auth.provider.error(), std::nullopt);
    ASSERT_EQ(auth.prepared.size(), 1u);
    // The scope is built from the local copy: the normalised email, the salesperson flag from
    // access type 2 and the branch that storeAccount set.
    EXPECT_EQ(auth.prepared[0]->email, "caixa@loja.com");
    EXPECT_TRUE(auth.prepared[0]->isSalesperson);
    EXPECT_EQ(auth.prepared[0]->branchOwnerId, "branch-7");
    // A sign-in does not say the cloud was reached.
    EXPECT_EQ(auth.provider.connectionStatus(), ConnectionStatus::disconnected);
}

TEST(AuthProviderAccountScopeTest, BackendSignInsFollowTheProfileThatWasRead)
{
    struct Row
    {
        const char *name;
        // The copy gets the password antiga, which does not match the one typed later, so the
        // sign-in falls through to the backend instead of ending locally.
        std::optional<int> earlierCopyAccessType; // a local copy with another password
        bool profileAnswers;
        User user;
        // May differ from the session's type. In the last row the session is a salesperson (2)
        // while the earlier copy stays an administrator (1).
        std::optional<int> storedAccessType; // none: no local copy
    };
    const Row rows[] = {
        {"a read profile makes the local copy", std::nullopt, true,
         User{"42", "Dona Maria", "admin", "dona@loja.com.br", 1}, 1},
        {"a new password replaces an earlier copy's verifier", 2, true,
         User{"42", "Dona Maria", "admin", "dona@loja.com.br", 1}, 1},
        {"without a profile the session administers nothing and no copy is made", std::nullopt,
         false, User{"dona", "dona", "seller", "dona@loja.com.br", 2}, std::nullopt},
        {"without a profile an earlier copy keeps what it learned", 1, false,
         User{"dona", "dona", "seller", "dona@loja.com.br", 2}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Auth auth;
        if (row.earlierCopyAccessType)
            auth.storeAccount(auth.account.email, QStringLiteral("antiga"),
                              *row.earlierCopyAccessType);
        // Fails the GET requests under every path but leaves the other methods alone, so the
        // password is still accepted and just the profile is missing.
        if (!row.profileAnswers)
            auth.backend.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
                                  FakeResponse::json(500, {}));

        EXPECT_TRUE(auth.login(QStringLiteral("DONA@loja.com.br"), auth.account.password));
        EXPECT_EQ(auth.provider.user(), row.user);
        ASSERT_EQ(auth.prepared.size(), 1u);
        // The scope follows the session's access type and not the copy's: in the last row it says
        // salesperson although the stored copy holds type 1.
        EXPECT_EQ(auth.prepared[0]->isSalesperson, row.user.accessType == 2);

        const std::optional<LocalAccount> copy = auth.stored(auth.account.email);
        // Both sides must agree on whether a copy exists before it is read below. A failed ASSERT
        // leaves the whole test, so the remaining rows would not run.
        ASSERT_EQ(copy.has_value(), row.storedAccessType.has_value());
        if (!copy)
            continue;
        EXPECT_EQ(copy->accessType, *row.storedAccessType);
        EXPECT_EQ(copy->status, AccountSyncStatus::synced);
        // Holds in the last row too: the copy keeps its old access type, but its verifier moves
        // from antiga to the password the backend has just accepted.
        EXPECT_EQ(PasswordVerifier::check(copy->passwordHash, auth.account.password),
                  PasswordVerifier::Match::current);
        // The copy signs in offline from now on.
        auth.backend.clearRequests();
        // The recorded requests were cleared just before, so an empty list afterwards shows that
        // this second sign-in stayed local.
        EXPECT_TRUE(auth.login(auth.account.email, auth.account.password));
        EXPECT_TRUE(auth.backend.requests().empty());
    }
}

TEST(AuthProviderAccountScopeTest, AShopWhoseDataCannotBePutAsideRefusesTheSignIn)
{
    Auth auth;
    // A DatabaseError is the one kind of preparation failure that refuses a sign-in, and its
    // message reaches the user unchanged through error().
    auth.duringPreparation = [] {
        throw DatabaseError(QStringLiteral("Os dados locais não foram apagados."));
    };
    EXPECT_FALSE(auth.login(auth.account.email, auth.account.password));
    EXPECT_EQ(auth.provider.error(), QStringLiteral("Os dados locais não foram apagados."));
    EXPECT_EQ(auth.provider.user(), std::nullopt);
    // The backend accepted the password, yet no copy may remain, or the refused account could sign
    // in locally the next time.
    EXPECT_EQ(auth.stored(auth.account.email), std::nullopt);

    // Any other failure of the preparation does not stop the sign-in.
    auth.duringPreparation = [] { throw StateError(QStringLiteral("Recarga falhou.")); };
    // The same account on the same provider now succeeds, so the earlier refusal left nothing
    // behind that blocks a retry.
    EXPECT_TRUE(auth.login(auth.account.email, auth.account.password));
    EXPECT_TRUE(auth.provider.user().has_value());
}

} // namespace
} // namespace pellacorda
