/*
 * Builds the address of a public service request and runs the GET, reducing the exchange to
 * decoded JSON or an exception.
 */
#include "core/network/public_service_request.h"

#include "core/domain/errors.h"
#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"

namespace pellacorda::PublicServiceRequest {

QUrl url(const QUrl &base, const QString &path, const QString &segment)
{
    QString basePath = base.path(QUrl::FullyEncoded);
    // The trailing slashes go because `path` brings its own: "/v1/" and "/ws/%1/json/" give
    // "/v1/ws/01310100/json/".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QUrl result = base;
    // The path is already percent-encoded, and StrictMode keeps it so: a "/" in the segment stays
    // "%2F", where the default mode would encode the "%" again.
    result.setPath(basePath + path.arg(QString::fromLatin1(QUrl::toPercentEncoding(segment))),
                   QUrl::StrictMode);
    return result;
}

QCoro::Task<nlohmann::ordered_json>
getJson(QNetworkAccessManager &network, QUrl url, std::chrono::milliseconds timeLimit)
{
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = timeLimit;
    request.maxResponseBytes = maxReplyBytes;
    const HttpResponse response = co_await sendHttpRequest(network, std::move(request));
    // Redirects are not followed, so a 301 or 302 ends here as well.
    if (response.statusCode != 200)
        throw StateError(QStringLiteral("Consulta indisponível."));
    std::optional<nlohmann::ordered_json> decoded = JsonValues::parse(response.body);
    if (!decoded)
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de consulta."));
    co_return std::move(*decoded);
}

} // namespace pellacorda::PublicServiceRequest
