#pragma once

#include "core/domain/errors.h"
#include "features/auth/domain/local_account.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pellacorda {

struct HttpRequest;
struct HttpResponse;

struct AuthTokens
{
    QString access;
    QString refresh; // empty when the backend gave none
};

// What a backend sign-in learned about the account.
struct BackendSignIn
{
    AuthTokens tokens;
    QString userId;
    QString userName;
    QString userEmail;
    int accessType = 1;
    std::optional<QString> branchOwnerId;
    std::optional<nlohmann::ordered_json> salespersonBranch;
    // False when no profile path answered: the sign-in then grants no administration.
    bool profileRead = false;

    QString role() const { return roleForAccessType(accessType); }
};

// The backend's account endpoints: tokens, profile, registration, token refresh and the branch of
// a session. Backends of different generations serve them under different paths, so every
// operation tries its paths in a fixed order. Holds nothing between calls. Failures are
// GeneralError whose message is the Portuguese text shown to the user.
class HttpAuthRemoteDataSource
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};
    static constexpr qint64 maxResponseBytes = 1024 * 1024;

    // `network` is borrowed; without one the source owns its own.
    explicit HttpAuthRemoteDataSource(QNetworkAccessManager *network = nullptr,
                                      std::chrono::milliseconds timeout = defaultTimeout);
    ~HttpAuthRemoteDataSource();

    // Blank: the default backend; else the address as `normalizeBaseUrl` gives it.
    static QString sanitizeUrl(const std::optional<QString> &baseUrl);

    QCoro::Task<AuthTokens> obtainToken(QString email, QString password, QString baseUrl);
    QCoro::Task<BackendSignIn>
    loginWithApi(QString email, QString password, std::optional<QString> baseUrl = std::nullopt);
    // Answers the created user as the backend sent it; the caller reads its "id".
    QCoro::Task<nlohmann::ordered_json>
    registerUser(LocalAccount account, QString plainPassword, QString baseUrl);
    // None when the refresh token is refused or no path answers; never fails.
    QCoro::Task<std::optional<QString>> refreshAccessToken(QString refreshToken, QString baseUrl);
    // The first branch's id, or none; never fails.
    QCoro::Task<std::optional<QString>> fetchBranchOwnerId(QString accessToken, QString baseUrl);

    static bool isTlsHandshakeError(const std::exception &error);

private:
    enum class Logging { logged, quiet };
    QCoro::Task<HttpResponse> exchange(HttpRequest request, Logging logging = Logging::quiet);

    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace pellacorda
