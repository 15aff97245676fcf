#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <chrono>

class QNetworkAccessManager;

namespace pellacorda {

// The requests to the public Brazilian services (postal codes, localities, company registries):
// plain GET requests without query or extra headers, redirects not followed.
namespace PublicServiceRequest {

// The services' answers are a few kilobytes; a larger one is refused as a failure.
inline constexpr qint64 maxReplyBytes = 1024 * 1024;

// The service's base address followed by `path`, with `segment` percent-encoded in place of "%1".
// The caller checks the segment first: only what it accepted reaches the path.
QUrl url(const QUrl &base, const QString &path, const QString &segment);

// One GET whose time limit covers the whole exchange. A status other than 200 is a StateError
// "Consulta indisponível."; a body that is not JSON, or nested too deeply, a FormatError; a
// time-out or network failure is raised as it came.
QCoro::Task<nlohmann::ordered_json>
getJson(QNetworkAccessManager &network, QUrl url, std::chrono::milliseconds timeLimit);

} // namespace PublicServiceRequest
} // namespace pellacorda
