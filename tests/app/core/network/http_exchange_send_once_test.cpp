// A request marked to be sent once reaches the server once even when the connection closes
// before the answer, which Qt would otherwise make good by sending it again.
#include "core/network/http_exchange.h"
#include "support/await_task.h"
#include "support/fake_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeBackend;
using fixtures::FakeResponse;

TEST(HttpExchangeSendOnce, ALostAnswerIsAFailureNeverASecondRequest)
{
    FakeBackend::trustTestAuthority();
    FakeBackend backend;
    FakeResponse dropped;
    dropped.dropConnection = true;
    backend.on(QStringLiteral("POST"), QStringLiteral("/invoice"), dropped);
    backend.on(QStringLiteral("POST"), QStringLiteral("/ok"), FakeResponse::json(201, {{"id", 1}}));
    QNetworkAccessManager network;

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(backend.baseAddress() + QStringLiteral("/invoice"));
    request.body = R"({"invoice_type":2})";
    request.sendOnce = true;
    try {
        fixtures::awaitTask(sendHttpRequest(network, request));
        ADD_FAILURE() << "a dropped connection gave an answer";
    } catch (const HttpTransportError &error) {
        EXPECT_EQ(error.kind(), HttpTransportError::Kind::connection);
        EXPECT_TRUE(error.requestSent()) << "the server had the whole request";
    }
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests().front().body, request.body);

    // The same request answered: its body goes out whole, and a new exchange may send it again.
    request.url = QUrl(backend.baseAddress() + QStringLiteral("/ok"));
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(fixtures::awaitTask(sendHttpRequest(network, request)).statusCode, 201);
    EXPECT_EQ(backend.requestsTo(QStringLiteral("/ok")).size(), 2u);
    EXPECT_EQ(backend.requestsTo(QStringLiteral("/ok")).back().body, request.body);
}

} // namespace
} // namespace pellacorda
