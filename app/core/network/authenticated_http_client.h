#pragma once

#include "core/domain/errors.h"
#include "core/network/http_exchange.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pellacorda {

// A renewal of the access token that failed. `refused` tells a refusal of the refresh token (none
// stored, 400, 401, an answer without "access"), which ends the session, from an outage, which
// leaves it; `serverFailed` an answer 5xx, the server's own failure.
class TokenRenewalError : public GeneralError
{
public:
    TokenRenewalError(QString message, bool refused, bool serverFailed = false)
        : GeneralError(std::move(message)), m_refused(refused), m_serverFailed(serverFailed)
    {
    }
    bool refused() const { return m_refused; }
    bool serverFailed() const { return m_serverFailed; }

private:
    bool m_refused;
    bool m_serverFailed;
};

struct AuthenticatedHttpClientCallbacks
{
    std::function<std::optional<QString>()> accessTokenProvider;
    std::function<std::optional<QString>()> refreshTokenProvider;
    std::function<std::optional<QString>()> branchOwnerIdProvider;
    std::function<std::optional<QString>()> deviceIdProvider;
    std::function<QString()> deviceNameProvider;
    std::function<void()> onSessionExpired;
    std::function<void(const QString &accessToken)> onTokenRefreshed;
};

// The one client of the backend for sync and invoices: adds the device headers and the branch
// owner to every request and the bearer token to those on the base URL's origin, logs every
// exchange, and on a 401 from that origin renews the access token once for every request that met
// the 401 meanwhile, then repeats each with the new token.
class AuthenticatedHttpClient
{
public:
    static constexpr std::chrono::milliseconds renewalTimeout{10000};

    // `network` is borrowed; without one the client owns its own.
    explicit AuthenticatedHttpClient(AuthenticatedHttpClientCallbacks callbacks,
                                     QNetworkAccessManager *network = nullptr);
    ~AuthenticatedHttpClient();

    AuthenticatedHttpClient(const AuthenticatedHttpClient &) = delete;
    AuthenticatedHttpClient &operator=(const AuthenticatedHttpClient &) = delete;

    // Sends the request and answers the server's response; throws HttpTransportError when there is
    // none, or the renewal's failure when a 401 could not be mended.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> put(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers = {});

    const QString &baseUrl() const { return m_baseUrl; }
    // Kept in the form `normalizeBaseUrl` gives.
    void updateBaseUrl(const QString &url);
    // Aborts what is still running; the client is not used afterwards.
    void close();
    void debugLog(const QString &message);

    bool isRefreshing() const { return m_renewal != nullptr; }

private:
    class Renewal;

    bool isOnBaseOrigin(const QUrl &url) const;
    void prepareRequest(HttpRequest &request) const;
    void injectHeaders(HttpRequest &request) const;
    QCoro::Task<HttpResponse> handleUnauthorized(HttpRequest request);
    QCoro::Task<QString> doRefresh();
    QCoro::Task<HttpResponse> retryRequest(HttpRequest request, const QString &accessToken);

    AuthenticatedHttpClientCallbacks m_callbacks;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager *m_network;
    QString m_baseUrl;
    std::shared_ptr<Renewal> m_renewal; // set while one renewal runs; its waiters hold it too
};

} // namespace pellacorda
