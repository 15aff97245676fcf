#include "features/auth/application/auth_provider.h"

#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/password_verifier.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/local_account_fixture.h"
#include "support/recording_remembered_access.h"
#include "support/secure_session_host.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeBackend;
using fixtures::FakeResponse;
using fixtures::awaitTask;
using namespace std::chrono_literals;

struct Auth
{
    Auth()
    {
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
        return awaitTask(provider.registerAccount(backend.baseAddress(), email, name, prepare,
                                                  password, phone));
    }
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
    fixtures::SecureSessionHost host;
    TimePoint now = TimePoint{} + 480000h;
    SqliteAuthRepository repository{database.service(), host.protector, [this] { return now; }};
    HttpAuthRemoteDataSource remote{nullptr, 3000ms};
    fixtures::RecordingRememberedAccess remembered;
    AuthProvider provider{remembered, remote, repository, [this] { return now; }};
    std::vector<std::optional<AccountScope>> prepared;
    std::function<void()> duringPreparation = [] {};
    AuthProvider::AccountPreparation prepare =
        [this](std::optional<AccountScope> scope) -> QCoro::Task<> {
        prepared.push_back(scope);
        duringPreparation();
        co_return;
    };
};

TEST(AuthProviderTest, AKnownLocalAccountSignsInWithoutTheBackend)
{
    Auth auth;
    auth.storeAccount(QStringLiteral("caixa@loja.com"), QStringLiteral("local1"), 2);
    EXPECT_TRUE(auth.login(QStringLiteral("  Caixa@Loja.com "), QStringLiteral("local1"), true));

    EXPECT_TRUE(auth.backend.requests().empty());
    EXPECT_EQ(auth.provider.user(), (User{"local-caixa@loja.com", "Conta Local", "seller",
                                          "caixa@loja.com", 2}));
    EXPECT_FALSE(auth.provider.isLoading());
    EXPECT_EQ(auth.provider.error(), std::nullopt);
    ASSERT_EQ(auth.prepared.size(), 1u);
    EXPECT_EQ(auth.prepared[0]->email, "caixa@loja.com");
    EXPECT_TRUE(auth.prepared[0]->isSalesperson);
    EXPECT_EQ(auth.prepared[0]->branchOwnerId, "branch-7");
    EXPECT_EQ(auth.remembered.calls,
              (QStringList{"forget", "remember local-caixa@loja.com"}));
    // A sign-in does not say the cloud was reached.
    EXPECT_EQ(auth.provider.connectionStatus(), ConnectionStatus::disconnected);
}

TEST(AuthProviderTest, BackendSignInsFollowTheProfileThatWasRead)
{
    struct Row
    {
        const char *name;
        std::optional<int> earlierCopyAccessType; // a local copy with another password
        bool profileAnswers;
        User user;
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
        if (!row.profileAnswers)
            auth.backend.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
                                  FakeResponse::json(500, {}));

        EXPECT_TRUE(auth.login(QStringLiteral("DONA@loja.com.br"), auth.account.password));
        EXPECT_EQ(auth.provider.user(), row.user);
        ASSERT_EQ(auth.prepared.size(), 1u);
        EXPECT_EQ(auth.prepared[0]->isSalesperson, row.user.accessType == 2);

        const std::optional<LocalAccount> copy = auth.stored(auth.account.email);
        ASSERT_EQ(copy.has_value(), row.storedAccessType.has_value());
        if (!copy)
            continue;
        EXPECT_EQ(copy->accessType, *row.storedAccessType);
        EXPECT_EQ(copy->status, AccountSyncStatus::synced);
        EXPECT_EQ(PasswordVerifier::check(copy->passwordHash, auth.account.password),
                  PasswordVerifier::Match::current);
        // The copy signs in offline from now on.
        auth.backend.clearRequests();
        EXPECT_TRUE(auth.login(auth.account.email, auth.account.password));
        EXPECT_TRUE(auth.backend.requests().empty());
    }
}

TEST(AuthProviderTest, RefusedSignInsKeepTheBackendMessageAndSignNobodyIn)
{
    Auth auth;
    auth.storeAccount(auth.account.email, QStringLiteral("outra1"));
    EXPECT_FALSE(auth.login(auth.account.email, QStringLiteral("errada")));
    EXPECT_EQ(auth.provider.error(), QStringLiteral("E-mail ou senha incorretos."));
    EXPECT_EQ(auth.provider.user(), std::nullopt);
    EXPECT_FALSE(auth.provider.isLoading());
    EXPECT_TRUE(auth.prepared.empty());
    // The local copy was not touched by the refusal.
    EXPECT_EQ(PasswordVerifier::check(auth.stored(auth.account.email)->passwordHash, "outra1"),
              PasswordVerifier::Match::current);
}

TEST(AuthProviderTest, AShopWhoseDataCannotBePutAsideRefusesTheSignIn)
{
    Auth auth;
    auth.duringPreparation = [] {
        throw DatabaseError(QStringLiteral("Os dados locais não foram apagados."));
    };
    EXPECT_FALSE(auth.login(auth.account.email, auth.account.password));
    EXPECT_EQ(auth.provider.error(), QStringLiteral("Os dados locais não foram apagados."));
    EXPECT_EQ(auth.provider.user(), std::nullopt);
    EXPECT_EQ(auth.stored(auth.account.email), std::nullopt);

    // Any other failure of the preparation does not stop the sign-in.
    auth.duringPreparation = [] { throw StateError(QStringLiteral("Recarga falhou.")); };
    EXPECT_TRUE(auth.login(auth.account.email, auth.account.password));
    EXPECT_TRUE(auth.provider.user().has_value());
}

TEST(AuthProviderTest, AFailureToRememberLeavesTheUserSignedInWithANotice)
{
    Auth auth;
    auth.remembered.failing = true;
    EXPECT_TRUE(auth.login(auth.account.email, auth.account.password, true));
    EXPECT_TRUE(auth.provider.user().has_value());
    EXPECT_EQ(auth.provider.notice(),
              QStringLiteral("Login concluído, mas não foi possível lembrar este acesso."));
}

TEST(AuthProviderTest, OnlyOneFlowRunsAtATime)
{
    Auth auth;
    auth.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/"),
                    [](const fixtures::RecordedRequest &) {
                        FakeResponse slow = FakeResponse::json(401, {{"detail", "x"}});
                        slow.delay = 300ms;
                        return slow;
                    });
    QCoro::Task<bool> running = auth.provider.login(auth.account.email, "x", auth.backend.baseAddress(),
                                                    auth.prepare, false);
    EXPECT_TRUE(auth.provider.isLoading());
    EXPECT_EQ(auth.provider.flowCounter(), 1);
    EXPECT_FALSE(awaitTask(auth.provider.login(auth.account.email, "x", std::nullopt, {}, false)));
    EXPECT_FALSE(awaitTask(auth.provider.registerAccount(std::nullopt, "a@b.c", "Ana", {},
                                                         "12345", "11999990000")));
    EXPECT_EQ(failureOf([&] { awaitTask(auth.provider.logout()); }),
              "StateError: Aguarde a operação atual antes de sair.");
    EXPECT_EQ(auth.provider.flowCounter(), 1);
    EXPECT_FALSE(awaitTask(std::move(running)));
}

TEST(AuthProviderTest, RegistrationChecksComeInOrderBeforeTheBackendIsAsked)
{
    struct Row
    {
        const char *name;
        QString userName, email, phone, password;
        QString error; // empty: registered
    };
    const Row rows[] = {
        {"a one-character name, before the e-mail", "A", "sem-arroba", "1", "1", "ERROR_AUTH_NAME_INVALID"},
        {"a two-character name passes", "Al", "al@loja.com", "(11) 99999-0000", "12345", {}},
        {"an e-mail without a dot", "Ana", "ana@loja", "11999990000", "12345", "ERROR_AUTH_EMAIL_INVALID"},
        {"a phone too short", "Ana", "ana@loja.com", "1199", "12345", "ERROR_AUTH_PHONE_INVALID"},
        {"a four-character password", "Ana", "ana@loja.com", "11999990000", "1234",
         "ERROR_AUTH_PASSWORD_INVALID"},
        {"an international phone", "Ana", "ana@loja.com", "+351 912 345 678", "12345", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Auth auth;
        EXPECT_EQ(auth.registerAccount(row.userName, row.email, row.phone, row.password),
                  row.error.isEmpty());
        EXPECT_EQ(auth.provider.error().value_or(QString()), row.error);
        EXPECT_EQ(auth.backend.requests().empty(), !row.error.isEmpty());
    }
}

TEST(AuthProviderTest, ARegistrationSignsTheNewAdministratorInAndKeepsASyncedCopy)
{
    Auth auth;
    EXPECT_TRUE(auth.registerAccount(" Ana Souza ", " Ana@Loja.com ", "(11) 98765-4321", "12345"));
    const User expected{"42", "Ana Souza", "admin", "ana@loja.com", 1};
    EXPECT_EQ(auth.provider.user(), expected);
    EXPECT_TRUE(auth.provider.pendingIssuerOnboarding());
    EXPECT_EQ(auth.provider.registeredEmail(), "ana@loja.com");
    EXPECT_EQ(auth.provider.registeredPhone(), "11987654321");
    EXPECT_EQ(auth.provider.connectionStatus(), ConnectionStatus::online);
    EXPECT_EQ(auth.prepared, (std::vector<std::optional<AccountScope>>{std::nullopt}));
    EXPECT_EQ(auth.remembered.calls, QStringList{"forget"});

    const fixtures::RecordedRequest sent = auth.backend.requestsTo("/api/v1/users/").at(0);
    EXPECT_EQ(sent.json().value("password", ""), "12345");
    const LocalAccount copy = *auth.stored("ana@loja.com");
    EXPECT_EQ(copy.id, "42");
    EXPECT_EQ(copy.status, AccountSyncStatus::synced);
    EXPECT_EQ(copy.remoteUserId, "42");
    EXPECT_EQ(copy.rawPassword, std::nullopt);
    EXPECT_TRUE(copy.passwordHash.startsWith("$argon2id$"));

    auth.provider.consumePendingIssuerOnboarding();
    EXPECT_FALSE(auth.provider.pendingIssuerOnboarding());
}

TEST(AuthProviderTest, WithoutAnIdFromTheBackendTheLocalIdStaysAndARefusalStoresNothing)
{
    Auth auth;
    auth.backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/users/"),
                    FakeResponse::json(201, {{"email", "ana@loja.com"}}));
    EXPECT_TRUE(auth.registerAccount("Ana", "ana@loja.com", "11999990000", "12345"));
    const QString expectedId = QStringLiteral("user-") +
                               QString::number(qulonglong(480000ll * 3600 * 1000000), 16);
    EXPECT_EQ(auth.provider.user()->userId, expectedId);
    EXPECT_EQ(auth.stored("ana@loja.com")->id, expectedId);

    Auth refused;
    refused.backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/users/"),
                       FakeResponse::json(400, {{"email", {"já existe"}}}));
    EXPECT_FALSE(refused.registerAccount("Ana", "ana@loja.com", "11999990000", "12345"));
    EXPECT_EQ(refused.provider.error(), QStringLiteral("Este email já está cadastrado"));
    EXPECT_EQ(refused.stored("ana@loja.com"), std::nullopt);
    EXPECT_EQ(refused.provider.user(), std::nullopt);
}

TEST(AuthProviderTest, LogoutForgetsTheAccessOrKeepsTheUserWhenItCannot)
{
    Auth auth;
    EXPECT_TRUE(auth.registerAccount("Ana", "ana@loja.com", "11999990000", "12345"));
    auth.remembered.failing = true;
    EXPECT_EQ(failureOf([&] { awaitTask(auth.provider.logout()); }),
              "StateError: Arquivo de sessão em uso.");
    EXPECT_TRUE(auth.provider.user().has_value());
    EXPECT_EQ(auth.provider.error(),
              "Não foi possível encerrar o acesso lembrado. Tente sair novamente.");

    auth.remembered.failing = false;
    awaitTask(auth.provider.logout());
    EXPECT_EQ(auth.provider.user(), std::nullopt);
    EXPECT_FALSE(auth.provider.pendingIssuerOnboarding());
    EXPECT_EQ(auth.provider.registeredEmail(), std::nullopt);
    EXPECT_EQ(auth.provider.error(), std::nullopt);
    EXPECT_EQ(auth.provider.connectionStatus(), ConnectionStatus::disconnected);
    EXPECT_FALSE(auth.provider.isLoading());
}

} // namespace
} // namespace pellacorda
