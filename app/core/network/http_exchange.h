#pragma once

#include "core/domain/errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QNetworkAccessManager;

namespace pellacorda {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The first header of that name, names compared without regard to case; none when absent.
std::optional<QByteArray> headerValue(const HttpHeaders &headers, const QByteArray &name);

// One part of a multipart/form-data body. The bytes are kept so the body can be built again.
struct MultipartField
{
    QByteArray name;
    QByteArray data;
    QByteArray fileName;    // empty: a plain form field
    QByteArray contentType; // empty: none sent
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;                       // the body of a plain request
    std::vector<MultipartField> multipart; // not empty: a multipart/form-data request
    std::shared_ptr<QIODevice> stream;     // set: a streamed request, the body read from it
    // Covers the whole exchange, from connecting to the last byte of the answer.
    std::chrono::milliseconds timeout{30000};
    qint64 maxResponseBytes = 16 * 1024 * 1024;

    bool isPlain() const { return multipart.empty() && !stream; }
    std::optional<QByteArray> header(const QByteArray &name) const;
    // Replaces every header of that name.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// An answer of the server, whatever its status.
struct HttpResponse
{
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const;
    // The body decoded with the charset the answer names (UTF-8 when it names none).
    QString bodyText() const;
};

// An exchange that got no answer, or that was refused before it was sent.
class HttpTransportError : public PellacordaError
{
public:
    enum class Kind {
        connection,        // no connection, refused, reset, host unknown
        timeout,           // the whole exchange took longer than the request allows
        tls,               // the secure connection could not be set up (certificate, handshake)
        responseTooLarge,  // the answer is larger than the request accepts
        insecureTransport, // credentials would travel over plain HTTP to another computer
        notRepeatable,     // a streamed body cannot be sent a second time
    };

    HttpTransportError(Kind kind, QString message, QString typeName, bool requestSent = false);

    Kind kind() const { return m_kind; }
    // The network layer's name of the failure ("SslHandshakeFailedError"), for logs.
    const QString &typeName() const { return m_typeName; }
    // The whole request had gone out before the exchange failed: the server may have acted on it.
    bool requestSent() const { return m_requestSent; }

private:
    Kind m_kind;
    QString m_typeName;
    bool m_requestSent;
};

// Sends one request and waits for the whole answer, without following redirects (credentials must
// not travel to where a redirect points). Throws HttpTransportError.
QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager &network, HttpRequest request);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString &host);
// Credentials travel only over HTTPS, or over plain HTTP to this very computer. Throws
// HttpTransportError (insecureTransport) for any other address.
void requireSecureTransport(const QUrl &url);
// Scheme, host and port equal, a scheme's default port counting as given.
bool isSameOrigin(const QUrl &a, const QUrl &b);
// The one canonical form of the backend's base address, every path is appended to: trimmed, one
// trailing "/" removed, then a trailing "/api/v1" removed, "https://" in front when the text names
// no scheme.
QString normalizeBaseUrl(const QString &text);

} // namespace pellacorda
