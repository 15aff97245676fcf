/*
 * Runs the client against a fake backend and checks both what is sent and what the session
 * callbacks hear. On the usual path a request to the base address gains the session's headers, a
 * 401 leads to one POST to the refresh route, the new token is reported through a callback, and
 * the request is sent again. The callbacks read the fixture's fields, so a test changes the
 * session by assigning to them. The remaining tests cover failed renewals, resent bodies, the
 * limits on where the token may go, broken answers and the base address.
 */
#include "core/network/authenticated_http_client.h"

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"
#include "support/scoped_backend_address.h"

#include <QBuffer>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeBackend;
using fixtures::FakeResponse;
using fixtures::RecordedRequest;

// The client over a fake backend, with the session values a test changes and what the client
// reported back.
struct ClientFixture
{
    explicit ClientFixture(FakeBackend::Transport transport = FakeBackend::Transport::https)
        : backend(transport)
    {
        // Done before the client exists, so no request can start a TLS handshake while the test
        // certificate is still unknown.
        FakeBackend::trustTestAuthority();
        // The lambdas hold the fixture's address and read its fields at the moment of the call. A
        // changed token therefore counts at once, and the fixture must stay where it was built.
        client = std::make_unique<AuthenticatedHttpClient>(AuthenticatedHttpClientCallbacks{
            [this] { return accessToken; },
            [this] { return refreshToken; },
            [this] { return branchOwner; },
            [] { return std::optional<QString>(QStringLiteral(" device-1 ")); },
            [] { return QStringLiteral("caixa-01"); },
            [this] { ++expiredCount; },
            [this](const QString &token) {
                // Plays the part of the session: it records the renewal and stores the token, so
                // the access token callback hands out the new one from then on.
                refreshedTokens << token;
                accessToken = token;
            },
        });
        client->updateBaseUrl(backend.baseAddress());
    }

    // The base address ends without a slash, so the path has to begin with one.
    QUrl url(const QString &path) const { return QUrl(backend.baseAddress() + path); }

    // The protected route answers 401 unless the request carries the renewed token.
    void protectRoute(const QString &path)
    {
        // An empty method lets the route answer whatever method is used: the tests send GETs and
        // POSTs through it. The answer is worked out per request, which lets the same route turn
        // from 401 to 200 once the token changes.
        backend.on(QString(), path, [](const RecordedRequest &request) {
            if (request.header("Authorization") == QByteArray("Bearer access-2"))
                return FakeResponse::json(200, {{"ok", true}});
            return FakeResponse::json(401, {{"detail", "expired"}});
        });
    }

    FakeBackend backend;
    std::optional<QString> accessToken = QStringLiteral("access-1");
    std::optional<QString> refreshToken = QStringLiteral("refresh-1");
    std::optional<QString> branchOwner = QStringLiteral("owner-9");
    int expiredCount = 0;
    QStringList refreshedTokens;
    // Declared last and so destroyed first, while the backend and the fields its callbacks read
    // still exist.
    std::unique_ptr<AuthenticatedHttpClient> client;
};

TEST(AuthenticatedHttpClient, AddsTokenDeviceHeadersAndBranchOwnerButLeavesLoginUntouched)
{
    ClientFixture fixture;
    fixture.backend.on(QString(), QStringLiteral("/api/v1/sales/"), FakeResponse::json(200, {}));
    // Answers 401 on purpose: if the client treated sign-in like other routes, a request to the
    // refresh route would show up below.
    fixture.backend.on(QString(), QStringLiteral("/api/token/"), FakeResponse::json(401, {}));

    fixtures::awaitTask(fixture.client->get(fixture.url(QStringLiteral("/api/v1/sales/?page=2"))));
    // The header name is in lower case here, so the caller's own value must be recognised without
    // regard to case.
    fixtures::awaitTask(
        fixture.client->get(fixture.url(QStringLiteral("/api/v1/sales/?branch_owner=own")),
                            {{"authorization", "Bearer mine"}}));
    const HttpResponse login =
        fixtures::awaitTask(fixture.client->post(fixture.url(QStringLiteral("/api/token/")), "{}"));

    // Each call was awaited before the next began, so the indexes follow the order of the calls.
    const auto &requests = fixture.backend.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer access-1"));
    // The callback returns the id with spaces around it; the header carries it trimmed.
    EXPECT_EQ(requests[0].header("X-Device-Id"), QByteArray("device-1"));
    EXPECT_EQ(requests[0].header("X-Device-Name"), QByteArray("caixa-01"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    // The branch owner joins the query the caller already had, and "page" survives next to it.
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("branch_owner")), "owner-9");
    EXPECT_EQ(requests[0].query.queryItemValue(QStringLiteral("page")), "2");
    // A caller's own Authorization and branch owner are kept.
    EXPECT_EQ(requests[1].header("Authorization"), QByteArray("Bearer mine"));
    EXPECT_EQ(requests[1].query.queryItemValue(QStringLiteral("branch_owner")), "own");
    // The sign-in goes out as it is, and its 401 starts no renewal.
    EXPECT_EQ(login.statusCode, 401);
    EXPECT_FALSE(requests[2].header("Authorization"));
    EXPECT_FALSE(requests[2].header("X-Device-Id"));
    EXPECT_FALSE(requests[2].query.hasQueryItem(QStringLiteral("branch_owner")));
    EXPECT_EQ(fixture.backend.requestsTo(QStringLiteral("/api/token/refresh/")).size(), 0u);
}

TEST(AuthenticatedHttpClient, ThreeConcurrent401sShareOneRenewal)
{
    ClientFixture fixture;
    fixture.protectRoute(QStringLiteral("/api/v1/sync/"));
    FakeResponse renewed = FakeResponse::json(200, {{"access", "access-2"}});
    renewed.delay = std::chrono::milliseconds(300); // the other two meet their 401 meanwhile
    fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"), renewed);

    // A QCoro task starts running when it is called, so all three requests are under way before
    // the first one is awaited.
    auto first = fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/")));
    auto second = fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/")));
    auto third = fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/")));
    EXPECT_EQ(fixtures::awaitTask(std::move(first)).statusCode, 200);
    EXPECT_EQ(fixtures::awaitTask(std::move(second)).statusCode, 200);
    EXPECT_EQ(fixtures::awaitTask(std::move(third)).statusCode, 200);

    const auto renewals = fixture.backend.requestsTo(QStringLiteral("/api/token/refresh/"));
    ASSERT_EQ(renewals.size(), 1u);
    EXPECT_EQ(renewals[0].json()["refresh"], "refresh-1");
    // Three first attempts answered 401, and three repeats with the new token.
    EXPECT_EQ(fixture.backend.requestsTo(QStringLiteral("/api/v1/sync/")).size(), 6u);
    // The callback hears of the new token once, not once for each waiting request.
    EXPECT_EQ(fixture.refreshedTokens, QStringList{"access-2"});
    EXPECT_EQ(fixture.expiredCount, 0);
    EXPECT_FALSE(fixture.client->isRefreshing());
}

TEST(AuthenticatedHttpClient, RenewalFailuresExpireTheSessionOnlyWhenTheRefreshTokenIsRefused)
{
    struct Row
    {
        const char *name;
        std::optional<QString> refreshToken;
        FakeResponse renewal;
        QString failure;
        int expirations;
    };
    // The session expires when there is no refresh token, when it is refused with 401, or when a
    // 200 answer brings no usable access token. A 503 or a 403 fails the requests but leaves the
    // session alone, so the user need not sign in again after an outage.
    const std::vector<Row> rows = {
        {"no refresh token", std::nullopt, FakeResponse::json(200, {{"access", "x"}}),
         // Each 401 finds no renewal running: without a token each one fails at once.
         "GeneralError: [Auth] Refresh token ausente. Não é possível renovar a sessão.", 2},
        {"refresh refused with 401", QStringLiteral("r"), FakeResponse::json(401, {}),
         "GeneralError: [Auth] Falha ao renovar token (HTTP 401).", 1},
        {"answer without access", QStringLiteral("r"), FakeResponse::json(200, {{"access", ""}}),
         "GeneralError: [Auth] Resposta de refresh inválida: campo access ausente.", 1},
        {"body that is not JSON", QStringLiteral("r"), FakeResponse::text(200, "<html>"),
         "GeneralError: [Auth] Resposta de refresh inválida: campo access ausente.", 1},
        {"server outage keeps the session", QStringLiteral("r"), FakeResponse::json(503, {}),
         "GeneralError: [Auth] Falha ao renovar token (HTTP 503).", 0},
        {"403 keeps the session", QStringLiteral("r"), FakeResponse::json(403, {}),
         "GeneralError: [Auth] Falha ao renovar token (HTTP 403).", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, because the expiry count and the client's renewal state
        // would carry over.
        ClientFixture fixture;
        fixture.refreshToken = row.refreshToken;
        fixture.protectRoute(QStringLiteral("/api/v1/sync/"));
        // The row is const, so the delay is set on a copy.
        FakeResponse renewal = row.renewal;
        renewal.delay = std::chrono::milliseconds(200); // both requests wait on the one renewal
        fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"), renewal);
        // Started but not awaited, so that a second request can fail while this one is pending.
        // Both must end with the same message, whichever of them began the renewal.
        auto waiting = fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/")));
        EXPECT_EQ(failureOf([&] {
                      fixtures::awaitTask(
                          fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/"))));
                  }),
                  row.failure);
        EXPECT_EQ(failureOf([&] { fixtures::awaitTask(std::move(waiting)); }), row.failure);
        // One shared renewal expires the session once, although two requests failed because of it.
        EXPECT_EQ(fixture.expiredCount, row.expirations);
        EXPECT_TRUE(fixture.refreshedTokens.isEmpty());
    }
}

TEST(AuthenticatedHttpClient, RenewalTimeoutFailsTheRequestAndKeepsTheSession)
{
    ClientFixture fixture;
    fixture.protectRoute(QStringLiteral("/api/v1/sync/"));
    FakeResponse silent;
    // Five seconds past the client's own limit, so the client gives up before the answer arrives.
    // Taking the limit from the constant keeps that true if it changes.
    silent.delay = AuthenticatedHttpClient::renewalTimeout + std::chrono::milliseconds(5000);
    fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"), silent);

    const QString failure = failureOf([&] {
        fixtures::awaitTask(fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/"))));
    });

    EXPECT_TRUE(failure.contains(QStringLiteral("Tempo esgotado"))) << failure.toStdString();
    // Silence does not prove that the refresh token is bad, so a timeout must not end the session.
    EXPECT_EQ(fixture.expiredCount, 0);
    // The renewal state has to be cleared on the failure path as well as after a success.
    EXPECT_FALSE(fixture.client->isRefreshing());
}

TEST(AuthenticatedHttpClient, RepeatedRequestAnswered401AgainIsHandedBackWithoutASecondRenewal)
{
    ClientFixture fixture;
    // This route refuses the new token too, so the repeat meets a second 401.
    fixture.backend.on(QString(), QStringLiteral("/api/v1/sync/"), FakeResponse::json(401, {}));
    fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"),
                       FakeResponse::json(200, {{"access", "access-2"}}));

    const HttpResponse response =
        fixtures::awaitTask(fixture.client->get(fixture.url(QStringLiteral("/api/v1/sync/"))));

    // The second 401 comes back as an ordinary response and not as an exception.
    EXPECT_EQ(response.statusCode, 401);
    // The exact list rules out a loop: one attempt, one renewal, one repeat.
    EXPECT_EQ(fixture.backend.requestLines(),
              QStringList({"GET /api/v1/sync/", "POST /api/token/refresh/", "GET /api/v1/sync/"}));
    EXPECT_EQ(fixture.backend.requests().back().header("Authorization"),
              QByteArray("Bearer access-2"));
}

TEST(AuthenticatedHttpClient, MultipartAndStreamedBodiesAreSentWholeAgainOnTheRetry)
{
    ClientFixture fixture;
    fixture.protectRoute(QStringLiteral("/api/v1/upload/"));
    fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"),
                       FakeResponse::json(200, {{"access", "access-2"}}));

    HttpRequest upload;
    upload.method = "POST";
    upload.url = fixture.url(QStringLiteral("/api/v1/upload/"));
    // Field name, content, file name and content type of the single part.
    upload.multipart = {{"file", "<xml/>", "nota.xml", "application/xml"}};
    EXPECT_EQ(fixtures::awaitTask(fixture.client->send(upload)).statusCode, 200);
    const auto uploads = fixture.backend.requestsTo(QStringLiteral("/api/v1/upload/"));
    // The first upload was refused for its old token; the second must carry the complete body
    // again, not an empty one.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[1].body.contains("<xml/>"));
    // The multipart type has to win over the JSON type that plain requests are given.
    EXPECT_TRUE(uploads[1].header("Content-Type")->startsWith("multipart/form-data"));
    // Unlike the GET requests above, the upload gets no branch owner in its query.
    EXPECT_FALSE(uploads[1].query.hasQueryItem(QStringLiteral("branch_owner")));

    // A streamed body is read again from its start.
    fixture.accessToken = QStringLiteral("access-1");
    // With the old token back in place the next upload meets a 401 again, and an emptied record
    // lets the counts below start from zero.
    fixture.backend.clearRequests();
    // The stream must be open and stay alive through both attempts, hence the shared pointer. The
    // first attempt reads it to its end, so without going back to the start the second would send
    // an empty body.
    auto stream = std::make_shared<QBuffer>();
    stream->setData("payload");
    stream->open(QIODevice::ReadOnly);
    HttpRequest streamed;
    streamed.method = "POST";
    streamed.url = fixture.url(QStringLiteral("/api/v1/upload/"));
    streamed.stream = stream;
    EXPECT_EQ(fixtures::awaitTask(fixture.client->send(streamed)).statusCode, 200);
    const auto resent = fixture.backend.requestsTo(QStringLiteral("/api/v1/upload/"));
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_EQ(resent[1].body, QByteArray("payload"));
}

TEST(AuthenticatedHttpClient, CredentialsNeverTravelOverPlainHttpToAnotherComputer)
{
    ClientFixture fixture(FakeBackend::Transport::http);
    fixture.backend.on(QString(), QStringLiteral("/x"), FakeResponse::json(200, {}));
    // Loopback over plain HTTP is this computer.
    EXPECT_EQ(
        fixtures::awaitTask(fixture.client->get(fixture.url(QStringLiteral("/x")))).statusCode,
        200);

    // The base address moves along with the request, so the two share an origin and the refusal
    // can come only from plain HTTP to a host that is not loopback.
    fixture.client->updateBaseUrl(QStringLiteral("http://backend.example"));
    const QString failure = failureOf([&] {
        fixtures::awaitTask(fixture.client->get(QUrl(QStringLiteral("http://backend.example/x"))));
    });
    EXPECT_TRUE(failure.contains(QStringLiteral("Conexão sem criptografia recusada")))
        << failure.toStdString();
    EXPECT_EQ(fixture.backend.requests().size(), 1u);
}

TEST(AuthenticatedHttpClient, TheSessionTokenGoesOnlyToTheBaseOrigin)
{
    ClientFixture fixture;
    // The shared host means the port has to be part of the comparison; matching by host name alone
    // would hand over the token.
    FakeBackend elsewhere; // same host, another port
    elsewhere.on(QString(), QStringLiteral("/x"), FakeResponse::json(401, {}));

    const QUrl foreign(elsewhere.baseAddress() + QStringLiteral("/x"));
    EXPECT_EQ(fixtures::awaitTask(fixture.client->get(foreign)).statusCode, 401);
    // A header the caller sets is sent even to a foreign origin; the client holds back just the
    // one it would add itself.
    fixtures::awaitTask(fixture.client->get(foreign, {{"Authorization", "Bearer mine"}}));

    ASSERT_EQ(elsewhere.requests().size(), 2u);
    EXPECT_FALSE(elsewhere.requests()[0].header("Authorization"));
    EXPECT_EQ(elsewhere.requests()[1].header("Authorization"), QByteArray("Bearer mine"));
    // A 401 from elsewhere says nothing about the session: no renewal.
    EXPECT_TRUE(fixture.backend.requests().empty());
}

TEST(AuthenticatedHttpClient, AnAnswerCutShortIsATransportFailure)
{
    ClientFixture fixture;
    FakeResponse cut = FakeResponse::json(200, {{"products", "a body cut short"}});
    // Taken before the body is shortened, so the header announces the full size while five bytes
    // are sent and the connection closes. In the opposite order the short body would look
    // complete.
    cut.contentLength = cut.body.size();
    cut.body.truncate(5);
    cut.ending = FakeResponse::Ending::close;
    fixture.backend.on(QString(), QStringLiteral("/x"), cut);

    // Caught by hand because the kind of the error is checked, not its message.
    try {
        fixtures::awaitTask(fixture.client->get(fixture.url(QStringLiteral("/x"))));
        FAIL() << "a partial body was taken for an answer";
    } catch (const HttpTransportError &error) {
        EXPECT_EQ(error.kind(), HttpTransportError::Kind::connection);
    }
}

TEST(AuthenticatedHttpClient, BaseUrlGetsHttpsAndLosesOneTrailingSlash)
{
    {
        // The address applies within this block alone, and the client has to be built inside it to
        // pick it up as its default.
        const fixtures::ScopedBackendAddress backendAddress("api.loja.com.br/");
        EXPECT_EQ(AuthenticatedHttpClient({}).baseUrl(), QStringLiteral("https://api.loja.com.br"))
            << "a new client starts at the backend's default address";
    }

    ClientFixture fixture;
    struct Row
    {
        const char *given;
        const char *stored;
    };
    // Spaces are trimmed, https is added if no scheme is given, and one trailing slash goes:
    // "api.loja.com.br//" keeps its other slash. An "/api/v1/" at the very end is removed as well,
    // but "/api/v1/x" stays because more path follows it.
    for (const Row &row :
         {Row{" api.loja.com.br/ ", "https://api.loja.com.br"},
          Row{"api.loja.com.br//", "https://api.loja.com.br/"},
          Row{"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
          Row{"https://api.loja.com.br", "https://api.loja.com.br"},
          Row{"api.loja.com.br/api/v1/", "https://api.loja.com.br"},
          Row{"https://api.loja.com.br/api/v1/x", "https://api.loja.com.br/api/v1/x"}}) {
        SCOPED_TRACE(row.given);
        // The same client takes one address after another, so each call must replace the previous
        // base completely.
        fixture.client->updateBaseUrl(QString::fromUtf8(row.given));
        EXPECT_EQ(fixture.client->baseUrl(), QString::fromUtf8(row.stored));
    }
}

} // namespace
} // namespace pellacorda
