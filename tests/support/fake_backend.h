#pragma once

// An HTTP server inside the test process, on loopback: over TLS with a certificate of the tests'
// own authority (the default) or over plain HTTP. Tests tell it what each route answers (status,
// body, headers, delay) and read back every request it received.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellacorda::fixtures {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QString method; // "GET", "POST"...
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;

    // The first header of that name (names compare without regard to case), or none.
    std::optional<QByteArray> header(const QByteArray &name) const;
    // The body as JSON; throws nlohmann::json::parse_error when it is not.
    nlohmann::ordered_json json() const;
};

struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HeaderList headers;
    // How long the server waits before it answers; a client that gives up first sees a timeout.
    std::chrono::milliseconds delay{0};
    // Closes the connection without answering, as a server that went away.
    bool dropConnection = false;
    // Writes the headers and body a second time on the same connection.
    bool answerTwice = false;
    // Sent after the headers in place of `body`, one piece every `chunkInterval`.
    std::vector<QByteArray> chunks;
    std::chrono::milliseconds chunkInterval{0};
    // The Content-Length sent: the body's own size when none is given; -1 sends none.
    std::optional<qint64> contentLength;
    // What the server does once everything is sent: keep the connection (a client still waiting
    // for bytes then stalls), close it (how a body without a length ends), or reset it.
    enum class Ending { keepOpen, close, reset };
    Ending ending = Ending::keepOpen;

    static FakeResponse json(int status, const nlohmann::ordered_json &body);
    static FakeResponse text(int status, QByteArray body, QByteArray contentType = "text/plain");
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest &request)>;

class FakeBackend : public QObject
{
    Q_OBJECT
public:
    enum class Transport {
        https,          // certificate signed by the test authority
        untrustedHttps, // self-signed certificate no client trusts
        http,
    };

    explicit FakeBackend(Transport transport = Transport::https);
    ~FakeBackend() override;

    // "https://127.0.0.1:<port>" (or "http://..."), without a trailing "/".
    QUrl baseUrl() const;
    QString baseAddress() const { return baseUrl().toString(); }
    quint16 port() const { return m_port; }

    // Routes, looked up newest first. `method` empty matches every method. An exact route matches
    // the path alone (the query is ignored); a prefix route every path that starts with `prefix`.
    // Requests no route matches are answered 404 {"detail": "Not found."}.
    void on(const QString &method, const QString &path, FakeHandler handler);
    void on(const QString &method, const QString &path, FakeResponse response);
    void onPrefix(const QString &method, const QString &prefix, FakeHandler handler);
    void onPrefix(const QString &method, const QString &prefix, FakeResponse response);
    // Answers the listed responses in turn, then repeats the last one.
    void
    onSequence(const QString &method, const QString &path, std::vector<FakeResponse> responses);
    void clearRoutes();

    // A slow link: every answer comes at least this late. A backend that accepts and never
    // answers: `neverAnswers`.
    std::chrono::milliseconds answerHold{0};
    bool neverAnswers = false;

    const std::vector<RecordedRequest> &requests() const { return m_requests; }
    std::vector<RecordedRequest> requestsTo(const QString &path) const;
    // "POST /api/token/", one per request in arrival order.
    QStringList requestLines() const;
    void clearRequests() { m_requests.clear(); }

    // Adds the tests' certificate authority to the process's default TLS configuration, so the
    // program's own clients trust the server as they trust the real one. Idempotent.
    static void trustTestAuthority();
    static QString certificatesFolder();

private:
    class Server;
    struct Route
    {
        QString method;
        QString path;
        bool prefix = false;
        FakeHandler handler;
    };

    FakeResponse answer(const RecordedRequest &request) const;

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    Transport m_transport;
    std::vector<Route> m_routes;
    std::vector<RecordedRequest> m_requests;

    friend class Server;
};

// The backend's account routes with the shapes the program relies on: token, refresh, profile,
// registration and branches, for one account. Tests change single routes on top of it.
struct FakeAccount
{
    QString email = QStringLiteral("dona@loja.com.br");
    QString password = QStringLiteral("segredo1");
    QString userId = QStringLiteral("42");
    QString name = QStringLiteral("Dona Maria");
    int accessType = 1;
    QString branchOwnerId = QStringLiteral("branch-7");
    QString accessToken = QStringLiteral("access-1");
    QString refreshToken = QStringLiteral("refresh-1");
    QString renewedAccessToken = QStringLiteral("access-2");
};

// POST /api/token/: 200 {"access", "refresh"} for the account's credentials, else 401 {"detail"}.
// POST /api/token/refresh/: 200 {"access": renewed} for the refresh token, else 401.
// GET /api/v1/users/: the profile {"id", "name", "email", "access_type"} for the access token.
// POST /api/v1/users/: 201 {"id": userId} with the registration's fields echoed.
// GET /api/v1/branches/: [{"id": branchOwnerId}].
void serveAccount(FakeBackend &backend, const FakeAccount &account);
// The two token routes of `serveAccount`, for servers that wrap them.
FakeHandler tokenHandler(const FakeAccount &account);
FakeHandler tokenRefreshHandler(const FakeAccount &account);
// Whether the request carries the account's access token or its renewed one.
bool carriesAccessToken(const RecordedRequest &request, const FakeAccount &account);

} // namespace pellacorda::fixtures
