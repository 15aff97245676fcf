// The fake backend is what every network test stands on, so its own promises are checked here:
// TLS that a default client trusts, plain HTTP, routes by path and prefix, delays and recording.
#include "support/fake_backend.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace pellacorda::fixtures {
namespace {

// What is left of a reply once it is gone. A status of 0 means no HTTP answer arrived, and error
// then tells why.
struct Exchange
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// The method, address and body are taken by value because a coroutine keeps its own copies across
// the suspension. The network manager is only referenced, so it must outlive the task; the tests
// ensure this by waiting for each fetch before they go on.
QCoro::Task<Exchange> fetch(QNetworkAccessManager &network,
                            QByteArray method,
                            QUrl url,
                            QByteArray body = {},
                            int timeoutMs = 5000)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Probe", "1");
    // Past this limit Qt aborts the transfer, and the reply finishes with OperationCanceledError
    // instead of leaving the test waiting.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    co_await reply;
    // Without an answer the status attribute is an invalid variant, which converts to 0. An
    // aborted reply is already closed, so it is read only while open.
    Exchange exchange{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->error(), reply->isOpen() ? reply->readAll() : QByteArray()};
    // Comes after the status, error and body have been copied out; the reply itself is destroyed
    // later, from the event loop.
    reply->deleteLater();
    co_return exchange;
}

// Replaces only the path, so the scheme and port the backend chose stay in the address.
QUrl at(const FakeBackend &backend, const QString &path)
{
    QUrl url = backend.baseUrl();
    url.setPath(path);
    return url;
}

TEST(FakeBackend, AnswersRoutesOverTrustedTlsAndPlainHttpAndRecordsEveryRequest)
{
    // Needed for the https round, where the manager uses Qt's default trust and no error is
    // ignored.
    FakeBackend::trustTestAuthority();
    for (const auto transport : {FakeBackend::Transport::https, FakeBackend::Transport::http}) {
        SCOPED_TRACE(transport == FakeBackend::Transport::https ? "https" : "http");
        FakeBackend backend(transport);
        backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/"),
                   FakeResponse::json(401, {{"detail", "no"}}));
        // The empty method lets this route answer the GET below, and the handler echoes the path
        // to show that it receives the full one, not just the prefix.
        backend.onPrefix(QString(), QStringLiteral("/cep/"), [](const RecordedRequest &request) {
            return FakeResponse::json(200, {{"path", request.path.toStdString()}});
        });
        QNetworkAccessManager network;

        const Exchange token = QCoro::waitFor(
            fetch(network, "POST", at(backend, QStringLiteral("/api/token/")), R"({"a":1})"));
        const Exchange postal = QCoro::waitFor(
            fetch(network, "GET", at(backend, QStringLiteral("/cep/01001000/json"))));
        const Exchange missing =
            QCoro::waitFor(fetch(network, "GET", at(backend, QStringLiteral("/nothing"))));

        EXPECT_EQ(token.status, 401);
        EXPECT_EQ(token.body, R"({"detail":"no"})");
        EXPECT_EQ(postal.status, 200);
        EXPECT_EQ(postal.body, R"({"path":"/cep/01001000/json"})");
        EXPECT_EQ(missing.status, 404);
        // The request that found no route is recorded too, in order of arrival.
        EXPECT_EQ(backend.requestLines(),
                  QStringList({"POST /api/token/", "GET /cep/01001000/json", "GET /nothing"}));
        const RecordedRequest &first = backend.requests().front();
        // Sent as X-Probe and looked up in lower case, so the lookup must ignore case.
        EXPECT_EQ(first.header("x-probe"), QByteArray("1"));
        EXPECT_EQ(first.json()["a"], 1);
    }
}

TEST(FakeBackend, DelaysSequencesAndDroppedConnections)
{
    FakeBackend backend(FakeBackend::Transport::http);
    FakeResponse slow = FakeResponse::json(200, {{"ok", true}});
    // Ten times the 200 ms the client allows below, so the timeout comes well before the answer.
    slow.delay = std::chrono::milliseconds(2000);
    backend.on(QStringLiteral("GET"), QStringLiteral("/slow"), slow);
    backend.onSequence(QStringLiteral("GET"), QStringLiteral("/flaky"),
                       {FakeResponse::json(500, {}), FakeResponse::json(200, {{"n", 2}})});
    FakeResponse gone;
    gone.dropConnection = true;
    backend.on(QStringLiteral("GET"), QStringLiteral("/gone"), gone);
    QNetworkAccessManager network;

    const Exchange timedOut = QCoro::waitFor(
        fetch(network, "GET", at(backend, QStringLiteral("/slow")), {}, /*timeoutMs=*/200));
    EXPECT_EQ(timedOut.error, QNetworkReply::OperationCanceledError);

    QStringList statuses;
    for (int i = 0; i < 3; ++i)
        statuses << QString::number(
            QCoro::waitFor(fetch(network, "GET", at(backend, QStringLiteral("/flaky")))).status);
    // Three requests meet a sequence of two answers: 500, then 200, and the last answer repeats
    // for the third.
    EXPECT_EQ(statuses, QStringList({"500", "200", "200"}));

    const Exchange dropped =
        QCoro::waitFor(fetch(network, "GET", at(backend, QStringLiteral("/gone"))));
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
}

TEST(FakeBackend, UntrustedCertificateFailsTheHandshake)
{
    // With the test authority trusted, the failure below comes from this backend's own certificate
    // and not from an authority the client has yet to learn.
    FakeBackend::trustTestAuthority();
    FakeBackend backend(FakeBackend::Transport::untrustedHttps);
    QNetworkAccessManager network;
    const Exchange exchange =
        QCoro::waitFor(fetch(network, "GET", at(backend, QStringLiteral("/x"))));
    EXPECT_EQ(exchange.error, QNetworkReply::SslHandshakeFailedError);
    // The handshake fails before any HTTP is sent, so there is nothing to record.
    EXPECT_TRUE(backend.requests().empty());
}

} // namespace
} // namespace pellacorda::fixtures
