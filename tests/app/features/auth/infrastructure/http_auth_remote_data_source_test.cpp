/*
 * Runs the remote data source against a fake backend and checks what it sends and how it turns
 * answers into tokens, a sign-in, a new account or an error text. Several operations try more than
 * one path in order, so the tests set up answers per path and look at the requests that arrived.
 * The table tests that contact a backend start one for each row, which keeps the recorded requests
 * of one row out of the next. Sign-in and registration fail with an error text, whereas refresh
 * and branch lookup answer with no value.
 */
#include "features/auth/infrastructure/http_auth_remote_data_source.h"

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/scoped_backend_address.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeBackend;
using fixtures::FakeResponse;
using nlohmann::ordered_json;

// An address where nothing listens: a backend that was started and stopped again.
QString unreachableAddress()
{
    // The address is taken before the destructor stops the backend, so the caller gets one that
    // has just been released.
    FakeBackend gone;
    return gone.baseAddress();
}

struct SourceFixture
{
    // The backend's certificate comes from the test authority, so trust has to be in place before
    // the first request.
    SourceFixture() { FakeBackend::trustTestAuthority(); }
    QString base() const { return backend.baseAddress(); }

    FakeBackend backend;
    HttpAuthRemoteDataSource source{nullptr, std::chrono::milliseconds(3000)};
};

TEST(HttpAuthRemoteDataSource, TokenPathsFallBackAndEndWithTheirMessage)
{
    FakeResponse huge = FakeResponse::text(200, QByteArray(2 * 1024 * 1024, 'x'));
    struct Row
    {
        const char *name;
        std::vector<FakeResponse> first;  // /api/token/
        std::vector<FakeResponse> second; // /token/
        QString failure;
        QStringList requests;
    };
    const QString both[] = {"POST /api/token/", "POST /token/"};
    // When both paths fail, the message does not simply come from the last answer. A 401 or 400
    // beats a later 404 and an earlier 500: 500 then 401 reports wrong credentials, while 500 then
    // 502 reports the server. A 200 with an empty access text moves on to the second path and ends
    // as an error code of its own.
    const std::vector<Row> rows = {
        {"401 with detail then 404",
         {FakeResponse::json(401, {{"detail", "x"}})},
         {FakeResponse::json(404, {})},
         "GeneralError: E-mail ou senha incorretos.",
         {both[0], both[1]}},
        {"e-mail not found",
         {FakeResponse::json(400, {{"email_not_found", true}})},
         {FakeResponse::json(404, {})},
         "GeneralError: E-mail não encontrado no Pellacorda.",
         {both[0], both[1]}},
        {"400 without a JSON body",
         {FakeResponse::text(400, "bad")},
         {FakeResponse::json(404, {})},
         "GeneralError: E-mail ou senha incorretos.",
         {both[0], both[1]}},
        {"empty access counts as no tokens",
         {FakeResponse::json(200, {{"access", ""}})},
         {FakeResponse::json(404, {})},
         "GeneralError: ERROR_AUTH_INVALID_CREDENTIALS",
         {both[0], both[1]}},
        {"an outage is not a wrong password",
         {FakeResponse::json(500, {})},
         {FakeResponse::json(502, {})},
         "GeneralError: ERROR_SERVER_COMMUNICATION",
         {both[0], both[1]}},
        {"a refusal wins over an outage",
         {FakeResponse::json(500, {})},
         {FakeResponse::json(401, {})},
         "GeneralError: E-mail ou senha incorretos.",
         {both[0], both[1]}},
        {"huge and malformed answers",
         {huge},
         {FakeResponse::text(200, "{not json")},
         "GeneralError: ERROR_SERVER_COMMUNICATION",
         {both[0], both[1]}},
        {"second path gives the tokens",
         {FakeResponse::json(404, {})},
         {FakeResponse::json(200, {{"access", "a"}, {"refresh", "r"}})},
         "",
         {both[0], both[1]}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SourceFixture fixture;
        fixture.backend.onSequence("POST", "/api/token/", row.first);
        fixture.backend.onSequence("POST", "/token/", row.second);
        // The token checks inside run when obtainToken succeeds, as in the last row; otherwise the
        // failure text is compared with the row.
        EXPECT_EQ(failureOf([&] {
                      const AuthTokens tokens = awaitTask(
                          fixture.source.obtainToken(QStringLiteral(" Dona@Loja.com.br "),
                                                     QStringLiteral("s"), fixture.base()));
                      EXPECT_EQ(tokens.access, "a");
                      EXPECT_EQ(tokens.refresh, "r");
                  }),
                  row.failure);
        EXPECT_EQ(fixture.backend.requestLines(), row.requests);
        const auto &sent = fixture.backend.requests().front();
        EXPECT_EQ(sent.json(), ordered_json({{"email", "dona@loja.com.br"}, {"password", "s"}}));
        EXPECT_EQ(sent.query.queryItemValue("utm_source"), "desktop");
        EXPECT_EQ(sent.query.queryItemValue("platform"), "desktop");
        EXPECT_EQ(sent.header("X-Client-Platform"), QByteArray("desktop"));
    }
}

TEST(HttpAuthRemoteDataSource, UnreachableUntrustedAndPlainHttpBackendsFailClearly)
{
    FakeBackend::trustTestAuthority();
    HttpAuthRemoteDataSource source;
    const QString nowhere = unreachableAddress();
    EXPECT_EQ(failureOf([&] { awaitTask(source.obtainToken("a@b.c", "s", nowhere)); }),
              "GeneralError: Não foi possível conectar ao servidor (" + nowhere +
                  "). Verifique a internet.");

    // A failed certificate check has its own message that points to clock, proxy and antivirus, so
    // it must stay apart from the unreachable case above. Registration gives the same text here as
    // sign-in.
    FakeBackend untrusted(FakeBackend::Transport::untrustedHttps);
    const QString https = QStringLiteral(
        "GeneralError: Não foi possível estabelecer uma conexão segura (HTTPS) com o servidor. "
        "Verifique a data/hora do computador, sua conexão com a internet ou se há antivírus/proxy "
        "bloqueando o acesso.");
    EXPECT_EQ(
        failureOf([&] { awaitTask(source.obtainToken("a@b.c", "s", untrusted.baseAddress())); }),
        https);
    EXPECT_EQ(failureOf([&] {
                  awaitTask(source.registerUser(LocalAccount{}, "s", untrusted.baseAddress()));
              }),
              https);

    // The .example domain is reserved, so no real server is involved; the message shows that a
    // plain http address is refused for lacking encryption and not reported as a failed
    // connection.
    const QString plain =
        failureOf([&] { awaitTask(source.obtainToken("a@b.c", "s", "http://backend.example")); });
    EXPECT_TRUE(plain.contains("Conexão sem criptografia recusada")) << plain.toStdString();
}

TEST(HttpAuthRemoteDataSource, SignInReadsTheFirstProfileThatAnswers)
{
    struct Row
    {
        const char *name;
        const char *profilePath; // nullptr: no profile path answers
        ordered_json profile;
        QString userId, userName, userEmail;
        int accessType;
        std::optional<QString> branchOwner;
    };
    // Without a profile the id and name are the part of the typed e-mail before the @, capitals
    // kept, and the access type is 2. A profile that leaves the type out gives 1, so a missing
    // profile must not be treated like an incomplete one. A salesperson object sets type 2 even
    // beside access_type 1, and its branch owner's numeric id 77 comes back as text.
    const std::vector<Row> rows = {
        {"no profile: local part and no administration",
         nullptr,
         {},
         "Dona",
         "Dona",
         "dona@loja.com.br",
         2,
         std::nullopt},
        {"profile without access type is an administrator",
         "/users/me/",
         {{"id", 42}, {"username", "dm"}},
         "42",
         "dm",
         "dona@loja.com.br",
         1,
         std::nullopt},
        {"access type as text",
         "/api/v1/users/",
         {{"id", "7"}, {"name", "Ana"}, {"email", "ana@loja.com.br"}, {"access_type", "2"}},
         "7",
         "Ana",
         "ana@loja.com.br",
         2,
         std::nullopt},
        {"salesperson object wins over access type 1",
         "/api/v1/profile/",
         {{"id", 9},
          {"access_type", 1},
          {"salesperson", {{"name", " Bia "}, {"branch_owner", {{"id", 77}, {"name", "Loja"}}}}}},
         "9",
         "Bia",
         "dona@loja.com.br",
         2,
         QStringLiteral("77")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SourceFixture fixture;
        fixture.backend.on("POST", "/api/token/", FakeResponse::json(200, {{"access", "tk"}}));
        // With profilePath null no profile route is set up, yet sign-in still succeeds and reports
        // profileRead as false.
        if (row.profilePath)
            fixture.backend.on("GET", row.profilePath, FakeResponse::json(200, row.profile));
        // The address gets blanks and a slash added, which must be gone before paths are joined to
        // it.
        const BackendSignIn signIn = awaitTask(
            fixture.source.loginWithApi("Dona@Loja.com.br", "s", " " + fixture.base() + "/ "));
        EXPECT_EQ(signIn.tokens.access, "tk");
        EXPECT_EQ(signIn.tokens.refresh, "");
        EXPECT_EQ(signIn.userId, row.userId);
        EXPECT_EQ(signIn.userName, row.userName);
        EXPECT_EQ(signIn.userEmail, row.userEmail);
        EXPECT_EQ(signIn.accessType, row.accessType);
        EXPECT_EQ(signIn.profileRead, row.profilePath != nullptr);
        EXPECT_EQ(signIn.branchOwnerId, row.branchOwner);
        // Request 0 is the token call, so request 1 is the first profile attempt, and it carries
        // the new token whether or not that path answers.
        EXPECT_EQ(fixture.backend.requests()[1].header("Authorization"), QByteArray("Bearer tk"));
    }
}

TEST(HttpAuthRemoteDataSource, RegistrationPathsStatusesAndMessages)
{
    struct Row
    {
        const char *name;
        std::vector<FakeResponse> first;
        std::vector<FakeResponse> second;
        QString failure;
        int requests;
    };
    // A 400 that names the e-mail or phone field ends the attempts with a message about that
    // field. The other failures go on to the second path, and a final 404 does not hide an earlier
    // 400: that row reports 400, while 404 then 503 reports 503. Even a 200 fails if its body is
    // not an object.
    const std::vector<Row> rows = {
        {"created on the first path", {FakeResponse::json(201, {{"id", 5}})}, {}, "", 1},
        {"e-mail taken stops at once",
         {FakeResponse::json(400, {{"email", {"x"}}})},
         {},
         "GeneralError: Este email já está cadastrado",
         1},
        {"invalid phone stops at once",
         {FakeResponse::json(400, {{"phone", {"x"}}})},
         {},
         "GeneralError: Telefone inválido",
         1},
        {"other 400 tries the next path",
         {FakeResponse::text(400, "?")},
         {FakeResponse::json(404, {})},
         "GeneralError: Erro de validação no cadastro (400)",
         2},
        {"server error",
         {FakeResponse::json(404, {})},
         {FakeResponse::json(503, {})},
         "GeneralError: Falha no cadastro (HTTP 503)",
         2},
        {"every path 404",
         {FakeResponse::json(404, {})},
         {FakeResponse::json(404, {})},
         "GeneralError: Não foi possível conectar ao servidor para cadastro (404)",
         2},
        {"200 that is not an object",
         {FakeResponse::text(200, "[1]")},
         {FakeResponse::json(404, {})},
         "GeneralError: Resposta inválida do servidor ao criar a conta.",
         2},
    };
    // The comparison of the whole body below shows that the name is trimmed, the phone cut to
    // digits and the verifier left out; the password travels as a separate argument.
    LocalAccount account;
    account.name = QStringLiteral(" Dona ");
    account.email = QStringLiteral("Dona@Loja.com.br");
    account.phone = QStringLiteral("(11) 98765-4321");
    account.passwordHash = QStringLiteral("verifier");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SourceFixture fixture;
        fixture.backend.onSequence("POST", "/api/v1/users/", row.first);
        if (!row.second.empty())
            fixture.backend.onSequence("POST", "/users/", row.second);
        EXPECT_EQ(failureOf([&] {
                      EXPECT_EQ(awaitTask(fixture.source.registerUser(account, "segredo",
                                                                      fixture.base()))["id"],
                                5);
                  }),
                  row.failure);
        // This must stop the test on a mismatch, because the next check indexes the first request.
        ASSERT_EQ(int(fixture.backend.requests().size()), row.requests);
        EXPECT_EQ(fixture.backend.requests()[0].json(),
                  ordered_json({{"name", "Dona"},
                                {"email", "dona@loja.com.br"},
                                {"phone", "11987654321"},
                                {"password", "segredo"},
                                {"timezone", "America/Sao_Paulo"}}));
    }
    FakeBackend::trustTestAuthority();
    HttpAuthRemoteDataSource source;
    EXPECT_EQ(
        failureOf([&] { awaitTask(source.registerUser(account, "s", unreachableAddress())); }),
        "GeneralError: Sem conexão com a internet. Conecte-se para criar sua conta "
        "Pellacorda.");
}

TEST(HttpAuthRemoteDataSource, RefreshAndBranchOwnerNeverFail)
{
    SourceFixture fixture;
    // The two answers serve two calls: the first call gets 500 and moves on to /token/refresh/,
    // the second gets 401.
    fixture.backend.onSequence("POST", "/api/token/refresh/",
                               {FakeResponse::json(500, {}), FakeResponse::json(401, {})});
    fixture.backend.on("POST", "/token/refresh/", FakeResponse::json(200, {{"access", "new"}}));
    EXPECT_EQ(awaitTask(fixture.source.refreshAccessToken(" r ", fixture.base())), "new");
    EXPECT_EQ(fixture.backend.requests()[0].json(), ordered_json({{"refresh", "r"}}));
    // A refusal on the first path ends it there.
    fixture.backend.clearRequests();
    EXPECT_EQ(awaitTask(fixture.source.refreshAccessToken("r", fixture.base())), std::nullopt);
    EXPECT_EQ(fixture.backend.requestLines(), QStringList{"POST /api/token/refresh/"});
    EXPECT_EQ(awaitTask(fixture.source.refreshAccessToken(" ", fixture.base())), std::nullopt);

    // An empty list and a body that is not JSON are both passed over, so the third path decides;
    // its entry's id 31 comes back as text.
    fixture.backend.on("GET", "/api/v1/branches/", FakeResponse::json(200, ordered_json::array()));
    fixture.backend.on("GET", "/branches/", FakeResponse::text(200, "garbage"));
    fixture.backend.on("GET", "/persons/branches/",
                       FakeResponse::json(200, ordered_json::array({{{"id", 31}}})));
    EXPECT_EQ(awaitTask(fixture.source.fetchBranchOwnerId("tk", fixture.base())), "31");
    EXPECT_EQ(awaitTask(fixture.source.fetchBranchOwnerId("tk", unreachableAddress())),
              std::nullopt);
}

TEST(HttpAuthRemoteDataSource, BaseUrlNormalisation)
{
    const fixtures::ScopedBackendAddress backendAddress("https://backend.example");
    // An absent or blank address takes the configured one, and a missing scheme becomes https. One
    // trailing slash is removed, so two leave one, and a trailing /api/v1/ goes because the
    // request paths bring their own prefix.
    for (const auto &[given, expected] : std::vector<std::pair<std::optional<QString>, QString>>{
             {std::nullopt, "https://backend.example"},
             {"  ", "https://backend.example"},
             {"api.loja.com.br/", "https://api.loja.com.br"},
             {"api.loja.com.br//", "https://api.loja.com.br/"},
             {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
             {"api.loja.com.br/api/v1/", "https://api.loja.com.br"}}) {
        SCOPED_TRACE(given.value_or("none").toStdString());
        EXPECT_EQ(HttpAuthRemoteDataSource::sanitizeUrl(given), expected);
    }
}

} // namespace
} // namespace pellacorda
