/*
 * Carries out one HTTP exchange on Qt's network manager and turns its outcome into either an
 * `HttpResponse` or a thrown `HttpTransportError`. `sendHttpRequest` starts the reply through
 * `startReply`, waits for it under a time limit and a size limit, then sorts the result. A status
 * such as 404 or 500 is a response, while a timeout, an oversized answer or a broken connection is
 * an error. The helpers at the end decide which addresses may carry credentials, whether two share
 * an origin, and how a typed base address is put into its usual form.
 */
#include "core/network/http_exchange.h"

#include <QHostAddress>
#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcoronetworkreply.h>

#include <cstring>

namespace pellacorda {
namespace {

// The body Qt reads every request from. Qt sends a request again by itself when its connection
// closes before the answer (even a POST that the server may already have handled), rewinding the
// body first; this body cannot be rewound, so that resend ends in an error and a request reaches
// the server at most once per exchange. (Qt reads a QBuffer's bytes directly, past its seek, and
// sends a request without a body again without asking, so every request gets one of these.)
class SingleSendBody : public QIODevice
{
public:
    explicit SingleSendBody(QByteArray data) : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    // A streamed body, read from `source` where it stands.
    explicit SingleSendBody(QIODevice &source) : m_source(&source) { open(QIODevice::ReadOnly); }

    // Reported as random access so that Qt takes the upload's length from `size`; it would buffer
    // a sequential body first to learn it.
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        // Counts only what is still to be sent: a source of 1000 bytes standing at 200 gives 800.
        return m_source ? m_source->size() - m_startOfSource : m_data.size();
    }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_source)
            return m_source->read(data, maxSize);
        // Hands out what is left, so 10 bytes asked for 4 at a time go as 4, 4, 2 and then 0.
        const qint64 count = std::min(maxSize, m_data.size() - m_read);
        std::memcpy(data, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
    QIODevice *m_source = nullptr;
    // Must stay declared after `m_source`: members are initialised in that order, and this one
    // reads the pointer the constructor has just set.
    qint64 m_startOfSource = m_source ? m_source->pos() : 0;
};

struct ReplyDeleter
{
    // Deferred because the coroutine may be resumed from the reply's own `finished` signal, and
    // deleting it there would destroy an object still in use.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

QString networkErrorName(QNetworkReply::NetworkError code)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    // A code the enum does not name gives a null key, hence the general name.
    return name ? QString::fromLatin1(name) : QStringLiteral("NetworkError");
}

// A multipart/form-data body in one piece, so it goes out through a body that is sent once.
QByteArray multipartBody(const std::vector<MultipartField> &fields, const QByteArray &boundary)
{
    // One field "a" holding "1" with boundary B gives "--B", its Content-Disposition line, an
    // empty line, "1" and the closing "--B--", each ended by CR LF. The empty line is what
    // separates a part's headers from its data.
    QByteArray body;
    for (const MultipartField &field : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + '"';
        if (!field.fileName.isEmpty())
            body += "; filename=\"" + field.fileName + '"';
        body += "\r\n";
        if (!field.contentType.isEmpty())
            body += "Content-Type: " + field.contentType + "\r\n";
        body += "\r\n" + field.data + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

QNetworkReply *startReply(QNetworkAccessManager &network, const HttpRequest &request)
{
    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    // A redirect is returned to the caller as a 3xx response. Following it here would send the
    // request's headers, a bearer token among them, to an address nobody has checked.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                          QNetworkRequest::AlwaysNetwork);
    // The timer below measures the whole exchange; Qt's own timeout only measures silence.
    outgoing.setTransferTimeout(0);
    SingleSendBody *body = nullptr;
    if (!request.multipart.empty()) {
        const QByteArray boundary =
            "pellacorda-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // Set after the caller's headers so that it replaces any Content-Type among them; the
        // receiver can only split the body with this boundary.
        outgoing.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        body = new SingleSendBody(multipartBody(request.multipart, boundary));
    } else if (request.stream) {
        body = new SingleSendBody(*request.stream);
    } else {
        body = new SingleSendBody(request.body);
    }
    QNetworkReply *reply = network.sendCustomRequest(outgoing, request.method, body);
    // Qt reads the body while the reply runs, so it must live as long; the reply exists only now
    // and takes ownership here.
    body->setParent(reply);
    return reply;
}

} // namespace

// Gives the first match whatever its case. An absent header is nullopt, which differs from one
// present with an empty value.
std::optional<QByteArray> headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removes all spellings of the name before adding, so "authorization" and "Authorization"
    // never stand side by side.
    headers.removeIf([&name](const QPair<QByteArray, QByteArray> &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({name, value});
}

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QString HttpResponse::bodyText() const
{
    const QByteArray contentType = header("Content-Type").value_or(QByteArray()).toLower();
    const qsizetype at = contentType.indexOf("charset=");
    if (at >= 0) {
        // Skips the 8 characters of "charset=" and stops at the next parameter: "text/html;
        // charset=iso-8859-1; x=1" gives "iso-8859-1". A charset the decoder does not know falls
        // through to UTF-8.
        const QByteArray charset = contentType.mid(at + 8).split(';').first().trimmed();
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

HttpTransportError::HttpTransportError(Kind kind,
                                       QString message,
                                       QString typeName,
                                       bool requestSent)
    : PellacordaError(std::move(message))
    , m_kind(kind)
    , m_typeName(std::move(typeName))
    , m_requestSent(requestSent)
{
}

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager &network, HttpRequest request)
{
    const QString host = request.url.host();
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(startReply(network, request));
    bool timedOut = false;
    bool tooLarge = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        // The flag is set before `abort`, which makes the reply finish; the code after the wait
        // reads the flag to tell this from an ordinary cancel.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [&tooLarge, &reply, limit = request.maxResponseBytes](qint64 received, qint64 total) {
            // `total` catches an answer whose announced length is too large before its body has
            // come in, and `received` one that announces no length, where Qt reports -1.
            if (received > limit || total > limit) {
                tooLarge = true;
                reply->abort();
            }
        });
    // Qt tells of a request sent whole by one signal or the other, depending on the protocol.
    bool requestSent = false;
    QObject::connect(reply.get(), &QNetworkReply::requestSent, reply.get(),
                     [&requestSent] { requestSent = true; });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                     [&requestSent](qint64 sent, qint64 total) {
                         // The test for a positive total keeps a report of 0 of 0 from counting as
                         // a request sent.
                         if (total > 0 && sent == total)
                             requestSent = true;
                     });
    timer.start(request.timeout);
    QNetworkReply *const pending = reply.get();
    if (!reply->isFinished())
        co_await qCoro(pending).waitForFinished();
    timer.stop();

    // Both flags are looked at before the reply's own error, since an aborted reply would
    // otherwise be reported as a failed connection.
    if (timedOut) {
        throw HttpTransportError(
            HttpTransportError::Kind::timeout,
            QStringLiteral("Tempo esgotado ao aguardar o servidor (%1).").arg(host),
            QStringLiteral("TimeoutError"));
    }
    if (tooLarge) {
        throw HttpTransportError(
            HttpTransportError::Kind::responseTooLarge,
            QStringLiteral("Resposta do servidor (%1) maior que o limite de %2 bytes.")
                .arg(host)
                .arg(request.maxResponseBytes),
            QStringLiteral("ResponseTooLargeError"));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply->error();
    // A connection that broke after the status line leaves the body incomplete: no answer.
    const bool broken =
        (code > QNetworkReply::NoError && code < QNetworkReply::ProxyConnectionRefusedError) ||
        code == QNetworkReply::ProtocolFailure;
    if (status.isValid() && !broken) {
        HttpResponse response;
        response.statusCode = status.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({name, value});
        response.body = reply->readAll();
        co_return response;
    }
    const QString typeName = networkErrorName(code);
    if (code == QNetworkReply::SslHandshakeFailedError) {
        throw HttpTransportError(HttpTransportError::Kind::tls,
                                 QStringLiteral("Falha TLS (handshake error) com %1: %2")
                                     .arg(host, reply->errorString()),
                                 typeName);
    }
    // Carries `requestSent`, so a caller can tell a request that went out whole, and may have been
    // handled, from one not known to have done so.
    throw HttpTransportError(HttpTransportError::Kind::connection,
                             QStringLiteral("Falha de conexão com %1 (%2): %3")
                                 .arg(host, typeName, reply->errorString()),
                             typeName, requestSent);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void requireSecureTransport(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") ||
        (scheme == QStringLiteral("http") && isLoopbackHost(url.host())))
        return;
    throw HttpTransportError(
        HttpTransportError::Kind::insecureTransport,
        QStringLiteral("Conexão sem criptografia recusada: senhas e tokens só são enviados por "
                       "HTTPS (%1). Use um endereço https://.")
            .arg(url.host()),
        QStringLiteral("InsecureTransportError"));
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    // Fills in the default port, so an https address without a port equals the same one with 443.
    const auto port = [](const QUrl &url) {
        return url.port(
            url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

QString normalizeBaseUrl(const QString &text)
{
    QString url = text.trimmed();
    if (url.endsWith(u'/'))
        url.chop(1);
    // An address copied from the API's own pages names its version; every path adds it again.
    if (url.endsWith(QStringLiteral("/api/v1")))
        url.chop(7);
    if (!url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
        !url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("https://"));
    return url;
}

} // namespace pellacorda
