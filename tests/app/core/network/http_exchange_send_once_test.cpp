// Every request reaches the server once even when the connection closes before the answer, which
// Qt would otherwise make good by sending it again: whatever its method or body, a lost answer is
// one transport failure.
#include "core/network/http_exchange.h"
#include "support/await_task.h"
#include "support/cutting_relay.h"
#include "support/fake_backend.h"

#include <QBuffer>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::CuttingRelay;
using fixtures::FakeBackend;
using fixtures::FakeResponse;

HttpRequest requestOf(const char *method, const QString &address)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(address + QStringLiteral("/invoice"));
    return request;
}

TEST(HttpExchangeSendOnce, ALostAnswerIsOneFailureNeverASecondRequest)
{
    struct Body
    {
        const char *name;
        std::function<void(HttpRequest &)> fill;
        const char *method;
    };
    const std::vector<Body> bodies = {
        {"a read", [](HttpRequest &) {}, "GET"},
        {"a JSON body", [](HttpRequest &request) { request.body = R"({"invoice_type":2})"; },
         "POST"},
        {"a multipart body",
         [](HttpRequest &request) {
             request.multipart = {{"file", "<xml/>", "nota.xml", "application/xml"}};
         },
         "POST"},
        {"a streamed body",
         [](HttpRequest &request) {
             auto stream = std::make_shared<QBuffer>();
             stream->setData("streamed bytes");
             stream->open(QIODevice::ReadOnly);
             request.stream = stream;
         },
         "PUT"},
        {"a removal", [](HttpRequest &) {}, "DELETE"},
    };
    // How the answer is lost: the server closes without one, or the network cuts the connection
    // after the server handled the request, before or inside its status line.
    struct Loss
    {
        const char *name;
        std::optional<qint64> cutAnswerAfter;
    };
    const std::vector<Loss> losses = {
        {"the server closes unanswered", std::nullopt},
        {"cut before the answer", 0},
        {"cut inside the status line", 7},
    };
    FakeBackend backend(FakeBackend::Transport::http);
    FakeResponse dropped;
    dropped.dropConnection = true;
    QNetworkAccessManager network;
    for (const Loss &loss : losses) {
        backend.clearRoutes();
        if (loss.cutAnswerAfter)
            backend.on(QString(), QStringLiteral("/invoice"), FakeResponse::json(201, {{"id", 1}}));
        else
            backend.on(QString(), QStringLiteral("/invoice"), dropped);
        CuttingRelay relay(backend.port());
        if (loss.cutAnswerAfter)
            relay.cutAnswersAfter(*loss.cutAnswerAfter);
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
        for (const Body &body : bodies) {
            SCOPED_TRACE(std::string(loss.name) + ", " + body.name);
            backend.clearRequests();
            HttpRequest request = requestOf(body.method, address);
            body.fill(request);
            try {
                fixtures::awaitTask(sendHttpRequest(network, request));
                ADD_FAILURE() << "a lost answer gave an answer";
            } catch (const HttpTransportError &error) {
                EXPECT_EQ(error.kind(), HttpTransportError::Kind::connection);
                // A body that went out whole is known as sent: the NFC-e emission warns on it.
                if (request.method == "POST" || request.method == "PUT") {
                    EXPECT_TRUE(error.requestSent()) << "the server had the whole request";
                }
            }
            EXPECT_EQ(backend.requests().size(), 1u);
        }
    }
}

TEST(HttpExchangeSendOnce, AnAnsweredRequestGoesOutWholeAndMaySimplyBeSentAgain)
{
    FakeBackend::trustTestAuthority();
    FakeBackend backend;
    backend.on(QStringLiteral("POST"), QStringLiteral("/invoice"),
               FakeResponse::json(201, {{"id", 1}}));
    QNetworkAccessManager network;
    HttpRequest request = requestOf("POST", backend.baseAddress());
    request.body = R"({"invoice_type":2})";
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(fixtures::awaitTask(sendHttpRequest(network, request)).statusCode, 201);
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests().back().body, request.body);
}

} // namespace
} // namespace pellacorda
