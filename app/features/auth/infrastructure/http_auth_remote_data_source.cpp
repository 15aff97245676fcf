/*
 * Talks to the backend's authentication addresses: sign-in, registration, token refresh and branch
 * lookup. Each operation walks a list of candidate paths on the same server and builds its
 * requests with jsonRequest; exchange then checks the transport, applies the limits and sends
 * them. Sign-in and registration report failure by throwing GeneralError with a chosen message,
 * while refresh and branch lookup answer nullopt. loginWithApi needs a token from obtainToken
 * first and then enriches the result from a profile, which may be unavailable without failing the
 * sign-in.
 */
#include "features/auth/infrastructure/http_auth_remote_data_source.h"

#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QUrlQuery>

namespace pellacorda {
namespace {

const QString httpsFailureMessage = QStringLiteral(
    "Não foi possível estabelecer uma conexão segura (HTTPS) com o servidor. Verifique a data/hora "
    "do computador, sua conexão com a internet ou se há antivírus/proxy bloqueando o acesso.");
const QString wrongCredentialsMessage = QStringLiteral("E-mail ou senha incorretos.");
const QString offlineRegistrationMessage =
    QStringLiteral("Sem conexão com a internet. Conecte-se para criar sua conta Pellacorda.");

QUrl withPlatformQuery(QUrl url)
{
    // Starting from the URL's own query keeps the items it already has; the two new ones are
    // appended, as in "/token/?utm_source=desktop&platform=desktop".
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("utm_source"), QStringLiteral("desktop"));
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("desktop"));
    url.setQuery(query);
    return url;
}

HttpRequest jsonRequest(QByteArray method,
                        const QString &url,
                        HttpHeaders headers,
                        const nlohmann::ordered_json &body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(url);
    request.headers = std::move(headers);
    // Callers of GET pass nullptr, which arrives as JSON null and leaves the body unset instead of
    // sending the text "null".
    if (!body.is_null())
        request.body = QByteArray::fromStdString(body.dump());
    return request;
}

void logAnswer(const HttpRequest &request,
               const QElapsedTimer &elapsed,
               const HttpResponse &response)
{
    // The body is logged only for statuses from 400 up, since a successful sign-in answer contains
    // the tokens.
    AppLogger::instance().logHttp(
        {elapsed.elapsed(), QString::fromLatin1(request.method), request.url, response.statusCode,
         response.statusCode >= 400 ? response.bodyText() : QString(), std::nullopt});
}

bool isTransportKind(const std::exception &error, HttpTransportError::Kind kind)
{
    // The cast gives null for any other exception type, so handlers that catch std::exception can
    // ask about a kind directly.
    const auto *transport = dynamic_cast<const HttpTransportError *>(&error);
    return transport && transport->kind() == kind;
}

QString typeNameOf(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const HttpTransportError *>(&error))
        return transport->typeName();
    return QStringLiteral("Exception");
}

// A connection that is not secure ends the operation at once: another path of the same server
// would not be any safer.
void failAtOnceOnInsecureConnection(const HttpTransportError &error,
                                    const QString &operation,
                                    const QString &host)
{
    // An insecure address keeps its own message, while a TLS failure is logged in detail and shown
    // as general advice. For other errors this returns normally and the caller decides whether to
    // try its next path.
    if (error.kind() == HttpTransportError::Kind::insecureTransport)
        throw GeneralError(error.message());
    if (HttpAuthRemoteDataSource::isTlsHandshakeError(error)) {
        AppLogger::instance().error(QStringLiteral("AUTH"),
                                    QStringLiteral("Falha de certificado TLS %1 (%2): %3")
                                        .arg(operation, host, error.message()));
        throw GeneralError(httpsFailureMessage);
    }
}

QString localPart(const QString &email)
{
    return email.section(u'@', 0, 0);
}

// Reads the first profile object into the sign-in, as the backend's generations shape it.
void applyProfile(BackendSignIn &signIn, const nlohmann::ordered_json &profile)
{
    // Replaces the provisional 2 set by loginWithApi. The 1 stands unless access_type or a
    // salesperson object below says otherwise.
    signIn.profileRead = true;
    signIn.accessType = 1;
    // Only fields present in the profile overwrite the sign-in, so the values derived from the
    // e-mail remain for the rest. "username" is consulted only when "name" gives nothing.
    if (const auto id = JsonValues::text(profile, "id"))
        signIn.userId = *id;
    if (const auto name = JsonValues::text(profile, "name"))
        signIn.userName = *name;
    else if (const auto username = JsonValues::text(profile, "username"))
        signIn.userName = *username;
    if (const auto email = JsonValues::text(profile, "email"))
        signIn.userEmail = *email;
    if (profile.contains("access_type"))
        signIn.accessType = int(JsonValues::integer(profile, "access_type").value_or(1));
    // Without a salesperson object the access type read above is final.
    const auto salesperson = profile.find("salesperson");
    if (salesperson == profile.end() || !salesperson->is_object())
        return;
    const QString name = JsonValues::text(*salesperson, "name").value_or(QString()).trimmed();
    // A blank salesperson name does not erase the name already taken from the profile.
    if (!name.isEmpty())
        signIn.userName = name;
    // The owner comes in two shapes: an object is kept whole in salespersonBranch and its id
    // copied, while any other non-null value is read as the id itself. Null or missing leaves both
    // fields alone.
    const auto branchOwner = salesperson->find("branch_owner");
    if (branchOwner != salesperson->end() && branchOwner->is_object()) {
        signIn.salespersonBranch = *branchOwner;
        if (const auto id = JsonValues::text(*branchOwner, "id"))
            signIn.branchOwnerId = *id;
    } else if (branchOwner != salesperson->end() && !branchOwner->is_null()) {
        signIn.branchOwnerId = JsonValues::text(*salesperson, "branch_owner");
    }
    // Must come after access_type is read: a profile with access_type 1 and a salesperson object
    // ends as 2.
    signIn.accessType = 2;
}

} // namespace

// A manager passed in stays the caller's and must outlive this object; with null, one is created
// and owned here. Initialisers run in declaration order, so m_ownNetwork has to be declared before
// m_network, which reads it.
HttpAuthRemoteDataSource::HttpAuthRemoteDataSource(QNetworkAccessManager *network,
                                                   std::chrono::milliseconds timeout)
    : m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_network(network ? network : m_ownNetwork.get())
    , m_timeout(timeout)
{
}

// Defined here, where QNetworkAccessManager is a complete type, as unique_ptr needs in order to
// delete it.
HttpAuthRemoteDataSource::~HttpAuthRemoteDataSource() = default;

// Null and blank both mean the default backend. Only loginWithApi calls this; the other operations
// join their baseUrl with a path as given, so their callers must supply one in normalised form.
QString HttpAuthRemoteDataSource::sanitizeUrl(const std::optional<QString> &baseUrl)
{
    if (!baseUrl || baseUrl->trimmed().isEmpty())
        return normalizeBaseUrl(AppConfig::defaultBackendBaseUrl());
    return normalizeBaseUrl(*baseUrl);
}

// The request is taken by value because the coroutine outlives the call expression once it
// suspends. Failures, including a refused transport, reach the caller at its co_await, so calls
// belong inside the caller's try block. Only requests that got a response are logged here.
QCoro::Task<HttpResponse> HttpAuthRemoteDataSource::exchange(HttpRequest request, Logging logging)
{
    // Every request here carries a password or a token.
    requireSecureTransport(request.url);
    request.timeout = m_timeout;
    request.maxResponseBytes = maxResponseBytes;
    QElapsedTimer elapsed;
    elapsed.start();
    HttpResponse response = co_await sendHttpRequest(*m_network, request);
    if (logging == Logging::logged)
        logAnswer(request, elapsed, response);
    co_return response;
}

// Tries both token addresses and returns at the first non-empty access token. Other outcomes are
// only noted during the loop, because the second address may still accept the sign-in, and are
// weighed once both have been tried.
QCoro::Task<AuthTokens>
HttpAuthRemoteDataSource::obtainToken(QString email, QString password, QString baseUrl)
{
    const nlohmann::ordered_json body = {{"email", email.trimmed().toLower().toStdString()},
                                         {"password", password.toStdString()}};
    std::optional<QString> credentialMessage;
    bool answered = false;
    bool serverFailed = false;
    for (const char *path : {"/api/token/", "/token/"}) {
        HttpRequest request = jsonRequest(
            "POST", baseUrl + QLatin1String(path),
            {{"Content-Type", "application/json"}, {"X-Client-Platform", "desktop"}}, body);
        request.url = withPlatformQuery(request.url);
        const QString host = request.url.host();
        HttpResponse response;
        try {
            response = co_await exchange(request, Logging::logged);
        } catch (const HttpTransportError &error) {
            // Must run before the retry logic: it throws on an insecure connection, so the
            // password is not sent to the second address.
            failAtOnceOnInsecureConnection(error, QStringLiteral("ao fazer login"), host);
            AppLogger::instance().warning(QStringLiteral("AUTH"),
                                          QStringLiteral("Falha de conexão ao autenticar (%1): %2")
                                              .arg(host, error.typeName()));
            // An answer too large to be a token answer is a broken server, not a lost network.
            if (error.kind() == HttpTransportError::Kind::responseTooLarge)
                answered = serverFailed = true;
            continue;
        }
        const auto object = JsonValues::parseObject(response.body);
        if (response.statusCode == 200) {
            // An unreadable 200 does not count as an answer; if neither address does better, the
            // connection message results.
            if (!object) {
                AppLogger::instance().warning(
                    QStringLiteral("AUTH"),
                    QStringLiteral("Resposta de login ilegível (%1).").arg(host));
                continue;
            }
            // A readable 200 without an access token does count, and on its own leads to
            // ERROR_AUTH_INVALID_CREDENTIALS.
            answered = true;
            const QString access = JsonValues::string(*object, "access").value_or(QString());
            if (!access.isEmpty())
                co_return AuthTokens{access,
                                     JsonValues::string(*object, "refresh").value_or(QString())};
            continue;
        }
        answered = true;
        if (response.statusCode == 400 || response.statusCode == 401) {
            // The most specific message is preferred. If the first address reports email_not_found
            // and the second sends a bare 401, the first message survives; a second answer with
            // "detail" replaces it.
            const bool emailNotFound = object && object->contains("email_not_found") &&
                                       !(*object)["email_not_found"].is_null();
            if (emailNotFound)
                credentialMessage = QStringLiteral("E-mail não encontrado no Pellacorda.");
            else if (object && object->contains("detail"))
                credentialMessage = wrongCredentialsMessage;
            else if (!credentialMessage)
                credentialMessage = wrongCredentialsMessage;
            continue;
        }
        // Other statuses, such as 404, leave only the fact that the server answered.
        if (response.statusCode >= 500)
            serverFailed = true;
    }
    // The order sets the priority: a 401 from one address and a 500 from the other report the
    // credentials, not the server. The connection message is left for the case where nothing
    // usable came back.
    if (credentialMessage)
        throw GeneralError(*credentialMessage);
    if (serverFailed)
        throw GeneralError(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
    if (answered)
        throw GeneralError(QStringLiteral("ERROR_AUTH_INVALID_CREDENTIALS"));
    throw GeneralError(QStringLiteral("Não foi possível conectar ao servidor (%1). Verifique a "
                                      "internet.")
                           .arg(baseUrl));
}

QCoro::Task<BackendSignIn> HttpAuthRemoteDataSource::loginWithApi(QString email,
                                                                  QString password,
                                                                  std::optional<QString> baseUrl)
{
    const QString base = sanitizeUrl(baseUrl);
    BackendSignIn signIn;
    signIn.tokens = co_await obtainToken(email, password, base);
    signIn.userId = signIn.userName = localPart(email.trimmed());
    signIn.userEmail = email.trimmed().toLower();
    // Until a profile says otherwise, the account administers nothing.
    signIn.accessType = 2;
    // The first 200 whose body parses as an object is used and ends the search; the order of the
    // paths therefore decides which profile wins.
    for (const char *path :
         {"/api/v1/users/", "/users/", "/api/v1/users/me/", "/users/me/", "/api/v1/profile/"}) {
        const HttpRequest request =
            jsonRequest("GET", base + QLatin1String(path),
                        {{"Authorization", "Bearer " + signIn.tokens.access.toUtf8()},
                         {"Accept", "application/json"}},
                        nullptr);
        try {
            const HttpResponse response = co_await exchange(request);
            const auto profile =
                response.statusCode == 200 ? JsonValues::parseObject(response.body) : std::nullopt;
            if (!profile)
                continue;
            applyProfile(signIn, *profile);
            break;
        } catch (const std::exception &) {
            // The token is already valid for this sign-in, so a failed profile request only moves
            // on to the next path. When all fail, the provisional values are returned.
            continue;
        }
    }
    co_return signIn;
}

// Posts the same payload to up to two addresses and returns the object the server sent back. A
// conflict over the e-mail or phone ends the attempt at once; other failures are remembered in
// case the second address succeeds.
QCoro::Task<nlohmann::ordered_json>
HttpAuthRemoteDataSource::registerUser(LocalAccount account, QString plainPassword, QString baseUrl)
{
    const nlohmann::ordered_json payload = account.toApiPayload(plainPassword);
    // Holds the latest failure worth showing. A 404 does not touch it, so a 500 followed by a 404
    // still reports "Falha no cadastro (HTTP 500)".
    std::optional<QString> recorded;
    int lastStatus = 0;
    for (const char *path : {"/api/v1/users/", "/users/"}) {
        HttpRequest request = jsonRequest("POST", baseUrl + QLatin1String(path),
                                          {{"Content-Type", "application/json; charset=UTF-8"},
                                           {"Accept", "application/json"},
                                           {"X-Client-Platform", "desktop"}},
                                          payload);
        request.url = withPlatformQuery(request.url);
        const QString host = request.url.host();
        HttpResponse response;
        try {
            response = co_await exchange(request, Logging::logged);
        } catch (const HttpTransportError &error) {
            failAtOnceOnInsecureConnection(error, QStringLiteral("ao criar conta"), host);
            // An oversized answer proves the server was reached, so its own message is kept; the
            // remaining transport failures are shown as being offline.
            recorded = error.kind() == HttpTransportError::Kind::responseTooLarge
                           ? error.message()
                           : offlineRegistrationMessage;
            continue;
        }
        lastStatus = response.statusCode;
        const auto object = JsonValues::parseObject(response.body);
        if (response.statusCode == 200 || response.statusCode == 201) {
            if (object)
                co_return *object;
            recorded = QStringLiteral("Resposta inválida do servidor ao criar a conta.");
        } else if (response.statusCode == 400) {
            // The server has judged the data itself, so the second address is not tried. When both
            // fields are named, the e-mail is reported.
            if (object && object->contains("email"))
                throw GeneralError(QStringLiteral("Este email já está cadastrado"));
            if (object && object->contains("phone"))
                throw GeneralError(QStringLiteral("Telefone inválido"));
            recorded = QStringLiteral("Erro de validação no cadastro (400)");
        } else if (response.statusCode != 404) {
            recorded = QStringLiteral("Falha no cadastro (HTTP %1)").arg(response.statusCode);
        }
    }
    if (recorded)
        throw GeneralError(*recorded);
    // Reached only when both addresses answered 404, since every other outcome returns, throws or
    // records a message.
    throw GeneralError(
        QStringLiteral("Não foi possível conectar ao servidor para cadastro (%1)").arg(lastStatus));
}

// Failures come back as nullopt rather than as exceptions, so the caller cannot tell a refused
// token from an unreachable server.
QCoro::Task<std::optional<QString>>
HttpAuthRemoteDataSource::refreshAccessToken(QString refreshToken, QString baseUrl)
{
    // A blank token cannot be refreshed, so no request is made.
    if (refreshToken.trimmed().isEmpty())
        co_return std::nullopt;
    for (const char *path : {"/api/token/refresh/", "/token/refresh/"}) {
        const HttpRequest request = jsonRequest(
            "POST", baseUrl + QLatin1String(path), {{"Content-Type", "application/json"}},
            {{"refresh", refreshToken.trimmed().toStdString()}});
        try {
            const HttpResponse response = co_await exchange(request);
            // A refusal of the token is final. A 404, a 500 or a 200 without an access token falls
            // through to the second address instead.
            if (response.statusCode == 400 || response.statusCode == 401)
                co_return std::nullopt;
            const auto object =
                response.statusCode == 200 ? JsonValues::parseObject(response.body) : std::nullopt;
            const QString access =
                object ? JsonValues::text(*object, "access").value_or(QString()) : QString();
            if (!access.isEmpty())
                co_return access;
        } catch (const std::exception &error) {
            // A backend that does not answer is not asked at the older address too.
            if (isTransportKind(error, HttpTransportError::Kind::connection) ||
                isTransportKind(error, HttpTransportError::Kind::timeout))
                co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

// Returns the id of the first branch listed by the first address that gives one. Having no branch
// and failing to ask look the same to the caller: nullopt.
QCoro::Task<std::optional<QString>>
HttpAuthRemoteDataSource::fetchBranchOwnerId(QString accessToken, QString baseUrl)
{
    for (const char *path : {"/api/v1/branches/", "/branches/", "/persons/branches/"}) {
        const HttpRequest request = jsonRequest(
            "GET", baseUrl + QLatin1String(path),
            {{"Authorization", "Bearer " + accessToken.toUtf8()}, {"Accept", "application/json"}},
            nullptr);
        try {
            const HttpResponse response = co_await exchange(request);
            if (response.statusCode != 200)
                continue;
            // With exceptions turned off, malformed JSON yields a discarded value, which is not an
            // array and so is skipped by the next check.
            const nlohmann::ordered_json branches = nlohmann::ordered_json::parse(
                response.body.constBegin(), response.body.constEnd(), nullptr, false);
            // Testing for emptiness before front() matters, as front() on an empty array is
            // undefined behaviour.
            if (!branches.is_array() || branches.empty() || !branches.front().is_object())
                continue;
            if (const auto id = JsonValues::text(branches.front(), "id"))
                co_return *id;
        } catch (const std::exception &) {
        }
    }
    co_return std::nullopt;
}

bool HttpAuthRemoteDataSource::isTlsHandshakeError(const std::exception &error)
{
    // The error's kind settles the matter when the transport classified it; the text search below
    // serves the errors it did not.
    if (isTransportKind(error, HttpTransportError::Kind::tls))
        return true;
    // Both texts are lower-cased, so the words searched for must be written in lower case too:
    // "CERTIFICATE_VERIFY_FAILED" in a message matches the second one.
    const QString text = QString::fromUtf8(error.what()).toLower() + typeNameOf(error).toLower();
    for (const char *word : {"handshake error", "certificate_verify_failed",
                             "unable to get local issuer certificate", "sslhandshakefailederror"}) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace pellacorda
