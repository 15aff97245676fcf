/*
 * Sends backend requests with the session's headers and mends an expired access token without the
 * caller noticing. A request goes through `send`, which adds the branch owner and headers, runs
 * the exchange through `sendHttpRequest`, and passes a 401 from the base origin to
 * `handleUnauthorized`. The first request to arrive there starts the renewal and publishes it in
 * `m_renewal`; later ones suspend on that object until it ends. Success repeats each request
 * through `retryRequest`, while failure is thrown to each of them. The shared state has no lock:
 * it relies on coroutines giving up control only where they await.
 */
#include "core/network/authenticated_http_client.h"

#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "core/utils/json_values.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <coroutine>
#include <vector>

namespace pellacorda {
namespace {

// Compares the whole path, with or without the last slash. A match makes `send` leave the request
// as the caller built it and hand a 401 straight back, since there it means wrong credentials.
bool isLoginRequest(const HttpRequest &request)
{
    const QString path = request.url.path();
    return request.method == "POST" &&
           (path == QStringLiteral("/api/token/") || path == QStringLiteral("/api/token"));
}

// A 401 from the token endpoints is an answer about credentials, not an expired access token.
bool isTokenEndpoint(const QString &path)
{
    // Suffixes are compared, so a path with something in front, such as "/x/api/token/refresh/",
    // counts as well.
    for (const char *suffix :
         {"/api/token/", "/token/", "/api/token/refresh/", "/token/refresh/"}) {
        if (path.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

// A missing provider, a missing value and a value of spaces alone all come out as an empty string,
// so callers have one case to test.
QString trimmedOrEmpty(const std::function<std::optional<QString>()> &provider)
{
    return provider ? provider().value_or(QString()).trimmed() : QString();
}

// Callers pass either a status or an error detail, with the other left empty. The time is read
// from `elapsed` at the call, so a failure logged after a renewal covers the first exchange, the
// renewal and the retry together.
void logExchange(const HttpRequest &request,
                 const QElapsedTimer &elapsed,
                 std::optional<int> status,
                 std::optional<QString> errorDetail)
{
    AppLogger::instance().logHttp({elapsed.elapsed(), QString::fromLatin1(request.method),
                                   request.url, status, QString(), std::move(errorDetail)});
}

HttpRequest plainRequest(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body = {})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

} // namespace

// The one renewal in progress: the requests that met a 401 meanwhile wait on it and are resumed,
// in arrival order, once it has ended.
class AuthenticatedHttpClient::Renewal
{
public:
    struct Awaiter
    {
        Renewal &renewal;
        // A renewal that has already ended does not suspend its caller, who would otherwise wait
        // for a resume that never comes.
        bool await_ready() const noexcept { return renewal.m_finished; }
        void await_suspend(std::coroutine_handle<> waiter) { renewal.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{*this}; }
    qsizetype waiterCount() const { return qsizetype(m_waiters.size()); }

    void succeed(const QString &token)
    {
        m_token = token;
        finish();
    }
    void fail(std::exception_ptr error)
    {
        m_error = std::move(error);
        finish();
    }
    // After `wait`: the new token, or the renewal's own failure thrown again.
    const QString &outcome() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return m_token;
    }

private:
    void finish()
    {
        // Set before anyone is resumed, so that a `wait` made from inside a resumed coroutine
        // returns at once instead of joining a list already taken.
        m_finished = true;
        // The list is moved to a local first because `resume` runs a waiter right here until it
        // next suspends, and that code must not change the vector being walked.
        const std::vector<std::coroutine_handle<>> waiters = std::move(m_waiters);
        m_waiters.clear();
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    bool m_finished = false;
    QString m_token;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// `m_network` is initialised from `m_ownNetwork`, so the header must keep declaring the owned
// pointer first.
AuthenticatedHttpClient::AuthenticatedHttpClient(AuthenticatedHttpClientCallbacks callbacks,
                                                 QNetworkAccessManager *network)
    : m_callbacks(std::move(callbacks))
    , m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_network(network ? network : m_ownNetwork.get())
{
    m_baseUrl = normalizeBaseUrl(AppConfig::defaultBackendBaseUrl());
}

// Defined here because the header only forward-declares QNetworkAccessManager, and the unique_ptr
// needs the complete type to delete it.
AuthenticatedHttpClient::~AuthenticatedHttpClient() = default;

// Takes effect at once, also for requests under way: the origin check after a 401 and the renewal
// address both read the value current at that moment.
void AuthenticatedHttpClient::updateBaseUrl(const QString &url)
{
    m_baseUrl = normalizeBaseUrl(url);
}

void AuthenticatedHttpClient::close()
{
    // Replies are children of their manager, so no list of running requests is kept. An aborted
    // reply finishes with a cancel error, which `sendHttpRequest` throws as a connection failure
    // to whoever awaits it.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}

void AuthenticatedHttpClient::debugLog(const QString &message)
{
    AppLogger::instance().info(QStringLiteral("AUTH_HTTP"), message);
}

QCoro::Task<HttpResponse> AuthenticatedHttpClient::get(QUrl url, HttpHeaders headers)
{
    HttpRequest request = plainRequest("GET", std::move(url), std::move(headers));
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse>
AuthenticatedHttpClient::post(QUrl url, QByteArray body, HttpHeaders headers)
{
    HttpRequest request = plainRequest("POST", std::move(url), std::move(headers), std::move(body));
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse>
AuthenticatedHttpClient::put(QUrl url, QByteArray body, HttpHeaders headers)
{
    HttpRequest request = plainRequest("PUT", std::move(url), std::move(headers), std::move(body));
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> AuthenticatedHttpClient::deleteResource(QUrl url, HttpHeaders headers)
{
    HttpRequest request = plainRequest("DELETE", std::move(url), std::move(headers));
    co_return co_await send(std::move(request));
}

// The request is taken by value because it must live in the coroutine's frame across the awaits,
// after the caller's own object may be gone.
QCoro::Task<HttpResponse> AuthenticatedHttpClient::send(HttpRequest request)
{
    const bool login = isLoginRequest(request);
    if (!login) {
        prepareRequest(request);
        injectHeaders(request);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    HttpResponse response;
    try {
        // A password or a token never leaves over plain HTTP for another computer.
        if (login || request.header("Authorization"))
            requireSecureTransport(request.url);
        // Passed as a copy, not moved: the same request, headers included, is needed for the log
        // and perhaps for the retry.
        response = co_await sendHttpRequest(*m_network, request);
    } catch (const std::exception &error) {
        logExchange(request, elapsed, std::nullopt, displayTextOf(error));
        throw;
    }
    logExchange(request, elapsed, response.statusCode, std::nullopt);
    // Four cases end here: another status, a login, a token endpoint and an address off the base
    // origin. Renewing for a foreign server's 401 would repeat the request there with the
    // session's token.
    if (response.statusCode != 401 || login || isTokenEndpoint(request.url.path()) ||
        !isOnBaseOrigin(request.url))
        co_return response;
    try {
        // Awaited inside the try, so that a failed renewal or retry is logged here before it
        // reaches the caller.
        co_return co_await handleUnauthorized(std::move(request));
    } catch (const std::exception &error) {
        logExchange(request, elapsed, std::nullopt, displayTextOf(error));
        throw;
    }
}

// Adds the owner to the query, so "?page=2" with owner "7" becomes "?page=2&branch_owner=7". A
// value the caller already put there wins, and without an owner the address stays untouched.
void AuthenticatedHttpClient::prepareRequest(HttpRequest &request) const
{
    const QString branchOwner = m_callbacks.branchOwnerIdProvider
                                    ? m_callbacks.branchOwnerIdProvider().value_or(QString())
                                    : QString();
    if (branchOwner.isEmpty() || !request.isPlain())
        return;
    QUrlQuery query(request.url);
    if (query.hasQueryItem(QStringLiteral("branch_owner")))
        return;
    query.addQueryItem(QStringLiteral("branch_owner"), branchOwner);
    request.url.setQuery(query);
}

bool AuthenticatedHttpClient::isOnBaseOrigin(const QUrl &url) const
{
    return isSameOrigin(url, QUrl(m_baseUrl));
}

// Headers set by the caller are kept; only absent ones are filled in. Without an access token the
// request still goes out, and the 401 it may bring starts a renewal like an expired token does.
void AuthenticatedHttpClient::injectHeaders(HttpRequest &request) const
{
    // The session's token goes to the backend only, wherever else an address may point.
    if (!request.header("Authorization") && isOnBaseOrigin(request.url)) {
        const QString token = m_callbacks.accessTokenProvider
                                  ? m_callbacks.accessTokenProvider().value_or(QString())
                                  : QString();
        if (!token.isEmpty())
            request.setHeader("Authorization", "Bearer " + token.toUtf8());
    }
    const QString deviceId = trimmedOrEmpty(m_callbacks.deviceIdProvider);
    if (!deviceId.isEmpty() && !request.header("X-Device-Id"))
        request.setHeader("X-Device-Id", deviceId.toUtf8());
    const QString deviceName =
        m_callbacks.deviceNameProvider ? m_callbacks.deviceNameProvider().trimmed() : QString();
    if (!deviceName.isEmpty() && !request.header("X-Device-Name"))
        request.setHeader("X-Device-Name", deviceName.toUtf8());
    // A multipart body names its own content type, with the boundary.
    if (!request.header("Content-Type") && request.multipart.empty())
        request.setHeader("Content-Type", "application/json");
}

// If A, B and C meet a 401 together, A finds no renewal and starts one, while B and C queue on it.
// One POST is made, B and C are resumed first and in that order, and A repeats its own request
// last.
QCoro::Task<HttpResponse> AuthenticatedHttpClient::handleUnauthorized(HttpRequest request)
{
    if (m_renewal) {
        debugLog(
            QStringLiteral("[Auth] 401 recebido. Refresh em andamento — aguardando na fila..."));
        // A copy of the pointer, because `m_renewal` is reset before the waiters are resumed and
        // they still read the outcome from the object.
        const std::shared_ptr<Renewal> renewal = m_renewal;
        co_await renewal->wait();
        const QString token = renewal->outcome();
        co_return co_await retryRequest(std::move(request), token);
    }
    const auto renewal = std::make_shared<Renewal>();
    // Nothing is awaited between the check above and this line, so two requests cannot both start
    // a renewal.
    m_renewal = renewal;
    debugLog(QStringLiteral("[Auth] 401 recebido. Iniciando refresh de token..."));
    QString token;
    std::exception_ptr failure;
    // Stays true for a failure of unknown kind, including an exception from `onTokenRefreshed`;
    // only an outage or an unrefused renewal clears it.
    bool sessionOver = true;
    try {
        token = co_await doRefresh();
        // Told before the waiters run, so the owner of the session has the new token by the time
        // requests are repeated.
        if (m_callbacks.onTokenRefreshed)
            m_callbacks.onTokenRefreshed(token);
    } catch (const TokenRenewalError &error) {
        failure = std::current_exception();
        sessionOver = error.refused();
    } catch (const HttpTransportError &) {
        // An outage says nothing about the refresh token: the session stays for a later try.
        failure = std::current_exception();
        sessionOver = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reset before the waiters are resumed: a new 401 met by their code must start a fresh
    // renewal, not join this finished one and get its old token back.
    m_renewal.reset();
    if (!failure) {
        debugLog(QStringLiteral("[Auth] Token renovado. Destravando %1 request(s) na fila...")
                     .arg(renewal->waiterCount()));
        renewal->succeed(token);
        // Outside the try above, so a failure of the retry is not mistaken for a failed renewal
        // and does not end the session.
        co_return co_await retryRequest(std::move(request), token);
    }
    debugLog(sessionOver
                 ? QStringLiteral("[Auth] Falha crítica no refresh. Rejeitando fila e encerrando "
                                  "sessão.")
                 : QStringLiteral("[Auth] Refresh sem resposta do servidor. Rejeitando fila; a "
                                  "sessão continua."));
    // Waiters receive the failure before the session is declared over, and this request throws the
    // same one last.
    renewal->fail(failure);
    if (sessionOver && m_callbacks.onSessionExpired)
        m_callbacks.onSessionExpired();
    std::rethrow_exception(failure);
}

// Calls `sendHttpRequest` directly instead of `send`, since a 401 here must not enter
// `handleUnauthorized` and wait for the very renewal it belongs to.
QCoro::Task<QString> AuthenticatedHttpClient::doRefresh()
{
    const QString refreshToken = trimmedOrEmpty(m_callbacks.refreshTokenProvider);
    if (refreshToken.isEmpty()) {
        // Nothing is sent in this case, and the refusal ends the session.
        throw TokenRenewalError(
            QStringLiteral("[Auth] Refresh token ausente. Não é possível renovar a sessão."), true);
    }
    HttpRequest renewal;
    renewal.method = "POST";
    renewal.url = QUrl(m_baseUrl + QStringLiteral("/api/token/refresh/"));
    renewal.setHeader("Content-Type", "application/json");
    renewal.body = QByteArray::fromStdString(
        nlohmann::ordered_json{{"refresh", refreshToken.toStdString()}}.dump());
    renewal.timeout = renewalTimeout;
    // One MiB, 1,048,576 bytes; a larger answer fails as a transport error, which leaves the
    // session in place.
    renewal.maxResponseBytes = 1024 * 1024;
    requireSecureTransport(renewal.url);
    const HttpResponse response = co_await sendHttpRequest(*m_network, renewal);
    if (response.statusCode == 200) {
        const auto body = JsonValues::parseObject(response.body);
        const QString access =
            body ? JsonValues::string(*body, "access").value_or(QString()) : QString();
        if (access.isEmpty()) {
            throw TokenRenewalError(
                QStringLiteral("[Auth] Resposta de refresh inválida: campo access ausente."), true);
        }
        co_return access;
    }
    // A 401 is a refusal and ends the session. A 503 is no refusal and is marked as the server's
    // failure; a 429 is neither, and the session stays in both cases.
    const bool refused = response.statusCode == 400 || response.statusCode == 401;
    throw TokenRenewalError(
        QStringLiteral("[Auth] Falha ao renovar token (HTTP %1).").arg(response.statusCode),
        refused, response.statusCode >= 500);
}

// Goes past `send`, so a second 401 is returned to the caller as the answer and cannot start an
// endless round of renewals. The query and device headers added the first time are still on the
// request. `accessToken` is a reference that the awaiting caller keeps alive in its frame.
QCoro::Task<HttpResponse> AuthenticatedHttpClient::retryRequest(HttpRequest request,
                                                                const QString &accessToken)
{
    // A multipart body is built again from its parts; a streamed one is read again from its
    // start, which a sequential device cannot do.
    if (request.stream && (request.stream->isSequential() || !request.stream->seek(0))) {
        throw HttpTransportError(
            HttpTransportError::Kind::notRepeatable,
            QStringLiteral("A requisição não pôde ser repetida após renovar o acesso: o conteúdo "
                           "enviado não pode ser lido de novo."),
            QStringLiteral("NotRepeatableError"));
    }
    request.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    requireSecureTransport(request.url);
    co_return co_await sendHttpRequest(*m_network, std::move(request));
}

} // namespace pellacorda
