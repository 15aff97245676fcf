/*
 * Runs a small HTTP server whose answers are written to the socket byte by byte, so a test can
 * send wrong lengths, doubled answers, slow pieces or a cut connection. A request is first
 * recorded, then matched against the routes from newest to oldest, and the chosen response is
 * turned into raw HTTP text, at once or after a delay. Waiting is done with timers, so the
 * thread's event loop has to run for delayed answers and pieces to go out. Sockets are held
 * through guarded pointers across each wait, because a client may leave before the timer fires.
 */
#include "support/fake_backend.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace pellacorda::fixtures {
namespace {

// Throws with the path in the message, so an unreadable certificate file stops the set-up instead
// of passing on as empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Turns the enum key into the form routes are registered with: the key "Get" becomes "GET". Routes
// compare methods exactly, so the upper case matters.
QString methodName(QHttpServerRequest::Method method)
{
    const QMetaEnum names = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QString::fromLatin1(names.valueToKey(int(method))).toUpper();
}

// The reason is the enum key as it stands, so 404 gives "HTTP/1.1 404 NotFound". A status the enum
// does not know still gets a line, with "Status" as its reason.
QByteArray statusLine(int status)
{
    const QMetaEnum names = QMetaEnum::fromType<QHttpServerResponder::StatusCode>();
    const char *reason = names.valueToKey(status);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + (reason ? reason : "Status") + "\r\n";
}

// disconnectFromHost() lets bytes already queued go out before closing, while abort() drops them
// and closes at once. keepOpen needs no action.
void finish(QTcpSocket *socket, FakeResponse::Ending ending)
{
    if (ending == FakeResponse::Ending::close)
        socket->disconnectFromHost();
    else if (ending == FakeResponse::Ending::reset)
        socket->abort();
}

// The pieces from `next` on, one per interval; the socket may be gone meanwhile.
void writeChunks(QPointer<QTcpSocket> socket, FakeResponse response, std::size_t next)
{
    if (!socket)
        return;
    // Also the way out for a response with no chunks: 0 equals the size on the first call, so the
    // ending is applied right after the headers and body.
    if (next == response.chunks.size()) {
        finish(socket, response.ending);
        return;
    }
    socket->write(response.chunks[next]);
    // The response is captured by value since the caller's object is gone when the timer fires.
    // With the socket as context, Qt drops the timer if the socket dies. One more interval passes
    // after the last piece before the ending is applied.
    QTimer::singleShot(response.chunkInterval, socket,
                       [socket, response, next] { writeChunks(socket, response, next + 1); });
}

void writeResponse(QTcpSocket *socket, const FakeResponse &response)
{
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    // Counts body and chunks together, so the default length covers all that follows the headers:
    // an empty body with chunks "ab" and "cde" announces 5.
    qint64 bodySize = response.body.size();
    for (const QByteArray &chunk : response.chunks)
        bodySize += chunk.size();
    // A length set by the test wins even when it disagrees with the bytes sent; a negative one
    // leaves the header out.
    const qint64 length = response.contentLength.value_or(bodySize);
    QByteArray bytes = statusLine(response.status);
    bytes += "Content-Type: " + response.contentType + "\r\n";
    if (length >= 0)
        bytes += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "\r\n" + response.body;
    // Doubled before any chunk is written, so the second copy repeats the status line, headers and
    // body, and the chunks follow once after both.
    if (response.answerTwice)
        bytes += bytes;
    socket->write(bytes);
    // Called without chunks too, because the ending is applied there.
    writeChunks(socket, response, 0);
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// An empty body is not JSON either and throws. Inside a route handler that exception ends up as a
// 400 from answer().
nlohmann::ordered_json RecordedRequest::json() const
{
    return nlohmann::ordered_json::parse(body.toStdString());
}

FakeResponse FakeResponse::json(int status, const nlohmann::ordered_json &body)
{
    FakeResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

FakeResponse FakeResponse::text(int status, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

// Bridges Qt's server to the owner: it fills the owner's request list and asks it for the
// response. Each path through handleRequest returns true, which tells Qt that the request has been
// taken.
class FakeBackend::Server : public QAbstractHttpServer
{
public:
    explicit Server(FakeBackend &owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest recorded{methodName(request.method()), request.url().path(),
                                 request.query(), request.headers(), request.body()};
        // Recorded before anything else is decided, so a request left unanswered is still listed
        // and a handler reading requests() finds its own request there.
        m_owner.m_requests.push_back(recorded);
        if (m_owner.neverAnswers)
            return true; // the connection stays open and silent
        // The handler runs on arrival, before any delay, so its state changes are visible while
        // the client is still waiting.
        FakeResponse response = m_owner.answer(recorded);
        // The longer wait counts, not the sum: a delay of 200 ms with a hold of 50 ms gives 200,
        // and no delay with that hold gives 50.
        response.delay = std::max(response.delay, m_owner.answerHold);
        if (response.delay.count() <= 0) {
            writeResponse(socket, response);
            return true;
        }
        // The client may give up meanwhile; its socket then is gone.
        QTimer::singleShot(response.delay, this, [socket = QPointer<QTcpSocket>(socket), response] {
            if (socket)
                writeResponse(socket, response);
        });
        return true;
    }

    // Gives the same 404 as answer() does when no route matches.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        writeResponse(socket, FakeResponse::json(404, {{"detail", "Not found."}}));
    }

private:
    FakeBackend &m_owner;
};

FakeBackend::FakeBackend(Transport transport)
    : m_server(std::make_unique<Server>(*this)), m_transport(transport)
{
    if (transport != Transport::http) {
        const QString stem = transport == Transport::https ? QStringLiteral("server")
                                                           : QStringLiteral("untrusted_server");
        const QString folder = certificatesFolder() + QLatin1Char('/');
        const QSslCertificate certificate(readFile(folder + stem + QStringLiteral(".pem")));
        // The key file must hold an elliptic curve key, since the algorithm is stated here and not
        // read from the file.
        const QSslKey key(readFile(folder + stem + QStringLiteral(".key")), QSsl::Ec);
        if (certificate.isNull() || key.isNull())
            throw std::runtime_error("the test certificate cannot be read");
        // Has to come before listen(), so that the first connection already speaks TLS.
        m_server->sslSetup(certificate, key);
    }
    // Port 0 lets the system pick a free one, so several backends can run side by side; a result
    // of 0 means listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        throw std::runtime_error("the fake backend cannot listen on 127.0.0.1");
}

// Defined here, where Server is a complete type, because the unique_ptr cannot delete it from the
// header's forward declaration.
FakeBackend::~FakeBackend() = default;

QUrl FakeBackend::baseUrl() const
{
    QUrl url;
    url.setScheme(m_transport == Transport::http ? QStringLiteral("http")
                                                 : QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

void FakeBackend::on(const QString &method, const QString &path, FakeHandler handler)
{
    m_routes.push_back({method, path, false, std::move(handler)});
}

void FakeBackend::on(const QString &method, const QString &path, FakeResponse response)
{
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeBackend::onPrefix(const QString &method, const QString &prefix, FakeHandler handler)
{
    m_routes.push_back({method, prefix, true, std::move(handler)});
}

void FakeBackend::onPrefix(const QString &method, const QString &prefix, FakeResponse response)
{
    onPrefix(method, prefix, [response](const RecordedRequest &) { return response; });
}

void FakeBackend::onSequence(const QString &method,
                             const QString &path,
                             std::vector<FakeResponse> responses)
{
    // With an empty list, size() - 1 below would wrap around to a huge index.
    if (responses.empty())
        throw std::invalid_argument("a sequence needs at least one response");
    // Shared so that copies of the handler advance one common position, and so that the lambda can
    // change it without being mutable.
    auto next = std::make_shared<std::size_t>(0);
    on(method, path, [responses = std::move(responses), next](const RecordedRequest &) {
        // With two responses the index runs 0, 1, 1, 1 and so on.
        const std::size_t index = std::min(*next, responses.size() - 1);
        ++*next;
        return responses[index];
    });
}

// Leaves the recorded requests alone; until new routes are added, each answered request gets the
// 404.
void FakeBackend::clearRoutes()
{
    m_routes.clear();
}

std::vector<RecordedRequest> FakeBackend::requestsTo(const QString &path) const
{
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

QStringList FakeBackend::requestLines() const
{
    QStringList lines;
    for (const RecordedRequest &request : m_requests)
        lines << request.method + QLatin1Char(' ') + request.path;
    return lines;
}

FakeResponse FakeBackend::answer(const RecordedRequest &request) const
{
    // Newest first, so a test can override a single route of serveAccount by registering it again
    // afterwards.
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        if (!route->method.isEmpty() && route->method != request.method)
            continue;
        const bool matches =
            route->prefix ? request.path.startsWith(route->path) : request.path == route->path;
        if (!matches)
            continue;
        try {
            // The handler runs in place inside m_routes, so it must not add or clear routes while
            // it is running.
            return route->handler(request);
        } catch (const std::exception &error) {
            // A request the route cannot read (a body that is not JSON) is the client's fault.
            return FakeResponse::json(400, {{"detail", error.what()}});
        }
    }
    return FakeResponse::json(404, {{"detail", "Not found."}});
}

QString FakeBackend::certificatesFolder()
{
    return QStringLiteral(PELLACORDA_TEST_CERTIFICATES_FOLDER);
}

void FakeBackend::trustTestAuthority()
{
    const QList<QSslCertificate> authority =
        QSslCertificate::fromData(readFile(certificatesFolder() + QStringLiteral("/test_ca.pem")));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Looks for the file's first certificate only. The early return keeps repeated calls from
    // adding the authority again to a configuration shared by the whole process.
    if (configuration.caCertificates().contains(authority.value(0)))
        return;
    configuration.addCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// The account is copied into the handler, so later changes to the caller's object have no effect.
// Missing fields read as empty text and lead to the 401, whereas a body that is not JSON throws
// and becomes a 400.
FakeHandler tokenHandler(const FakeAccount &account)
{
    return [account](const RecordedRequest &request) {
        const nlohmann::ordered_json body = request.json();
        if (body.value("email", "") == account.email.toStdString() &&
            body.value("password", "") == account.password.toStdString())
            return FakeResponse::json(200, {{"access", account.accessToken.toStdString()},
                                            {"refresh", account.refreshToken.toStdString()}});
        return FakeResponse::json(401, {{"detail", "No active account found"}});
    };
}

// Hands out a new access token only. The refresh token is not used up, so the same one can be sent
// again and gives the same answer.
FakeHandler tokenRefreshHandler(const FakeAccount &account)
{
    return [account](const RecordedRequest &request) {
        if (request.json().value("refresh", "") == account.refreshToken.toStdString())
            return FakeResponse::json(200, {{"access", account.renewedAccessToken.toStdString()}});
        return FakeResponse::json(401, {{"detail", "Token is invalid or expired"}});
    };
}

// The first access token stays valid after a renewal. A missing header reads as empty and matches
// neither token.
bool carriesAccessToken(const RecordedRequest &request, const FakeAccount &account)
{
    const QByteArray given = request.header("Authorization").value_or(QByteArray());
    return given == "Bearer " + account.accessToken.toUtf8() ||
           given == "Bearer " + account.renewedAccessToken.toUtf8();
}

// Registers on top of whatever routes exist, so these win over earlier ones and lose to later
// ones.
void serveAccount(FakeBackend &backend, const FakeAccount &account)
{
    using nlohmann::ordered_json;
    backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/"), tokenHandler(account));
    backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/refresh/"),
               tokenRefreshHandler(account));
    const auto authorized = [account](const RecordedRequest &request) {
        return carriesAccessToken(request, account);
    };
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/"),
               [account, authorized](const RecordedRequest &request) {
                   if (!authorized(request))
                       return FakeResponse::json(401, {{"detail", "Not authenticated"}});
                   return FakeResponse::json(200, {{"id", account.userId.toStdString()},
                                                   {"name", account.name.toStdString()},
                                                   {"email", account.email.toStdString()},
                                                   {"access_type", account.accessType}});
               });
    // Registration is answered without looking at a token.
    backend.on(QStringLiteral("POST"), QStringLiteral("/api/v1/users/"),
               [account](const RecordedRequest &request) {
                   ordered_json created = request.json();
                   // The echo leaves the password out, and the id set next replaces one the client
                   // may have sent.
                   created.erase("password");
                   created["id"] = account.userId.toStdString();
                   return FakeResponse::json(201, created);
               });
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/branches/"),
               [account, authorized](const RecordedRequest &request) {
                   if (!authorized(request))
                       return FakeResponse::json(401, {{"detail", "Not authenticated"}});
                   // Gives an array holding one object, [{"id": "branch-7"}] for the default
                   // account.
                   return FakeResponse::json(
                       200, ordered_json::array({{{"id", account.branchOwnerId.toStdString()}}}));
               });
}

} // namespace pellacorda::fixtures
