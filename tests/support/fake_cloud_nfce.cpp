// The NFC-e routes of the fake cloud: emission, download, cancellation and configuration.
#include "support/fake_cloud.h"

#include <QUuid>

namespace pellacorda::fixtures {
namespace {

std::string newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// 44 digits, as an access key has.
std::string accessKeyFor(qint64 number)
{
    // The number is padded with zeros to 40 digits after the 4-digit prefix: 123 gives "3525", 37
    // zeros and "123". The same number gives the same key.
    return QStringLiteral("3525%1").arg(number, 40, 10, QLatin1Char('0')).toStdString();
}

} // namespace

FakeResponse FakeCloud::emitNfce(const RecordedRequest &request)
{
    emissions.push_back(request.json());
    // Each emission uses up one number: starting from 123, the first gets 123 and the second 124.
    const qint64 number = nfceNumber++;
    const Json nfce = {{"id", newUuid()},
                       {"key", accessKeyFor(number)},
                       {"number", number},
                       {"series", "1"},
                       {"status", 1},
                       {"qr_code", "https://sefaz.example/qr?p=" + accessKeyFor(number)},
                       {"created_date", "2026-12-27T12:00:00.000000Z"}};
    // Stored under the NFC-e's own id, which cancellation looks up. The sale id in the answer
    // below is a separate UUID and finds nothing there.
    nfces[nfce["id"].get<std::string>()] = nfce;
    return FakeResponse::json(201, {{"id", newUuid()}, {"nfce", nfce}});
}

void FakeCloud::serveNfce()
{
    // Only a default: the download route calls the member at request time, so a test can replace
    // it after construction. Both documents are Base64 text.
    documentsOf = [](const QString &key) {
        return Json{
            {"pdf", QByteArray("%PDF-1.4 danfe " + key.toLatin1()).toBase64().toStdString()},
            {"xml",
             QByteArray("<nfeProc>" + key.toLatin1() + "</nfeProc>").toBase64().toStdString()}};
    };
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/nfe/download/"),
          [this](const RecordedRequest &request) {
              const std::string key =
                  request.query.queryItemValue(QStringLiteral("key")).toStdString();
              // `nfces` is ordered by id, so finding a key means going through the values. The
              // status is not looked at, so a cancelled NFC-e can still be downloaded.
              for (const auto &[id, nfce] : nfces) {
                  if (nfce.value("key", "") == key)
                      return FakeResponse::json(200, documentsOf(QString::fromStdString(key)));
              }
              return FakeResponse::json(404, {{"detail", "Not found."}});
          });
    serve(
        QStringLiteral("POST"), QStringLiteral("/api/v1/nfce/"),
        [this](const RecordedRequest &request) {
            // For "/api/v1/nfce/abc/cancel/" section 4 is "abc". The prefix route also receives
            // other POST paths below it, which the check on the ending turns into 404.
            const std::string id = request.path.section(u'/', 4, 4).toStdString();
            const auto nfce = nfces.find(id);
            if (nfce == nfces.end() || !request.path.endsWith(QStringLiteral("/cancel/")))
                return FakeResponse::json(404, {{"detail", "Not found."}});
            // Changes the stored NFC-e itself. Cancelling it again is answered 200 too and
            // overwrites the justification.
            nfce->second["status"] = 2;
            nfce->second["justification"] = request.json().value("justification", "");
            return FakeResponse::json(
                200, {{"status", 2},
                      {"xml_cancellation_url",
                       (m_backend.baseAddress() + QStringLiteral("/media/cancel/")).toStdString() +
                           id + ".xml"}});
        },
        Access::token, Match::prefix);
    serve(QStringLiteral("GET"), QStringLiteral("/api/v1/config/"),
          [this](const RecordedRequest &) {
              if (!nfceConfig)
                  return FakeResponse::json(404, {{"detail", "Not found."}});
              return FakeResponse::json(200, *nfceConfig);
          });
}

} // namespace pellacorda::fixtures
