/*
 * Reads the release manifest and downloads the installer it names, answering none when either step
 * fails. Both operations check an address against the set of hosts fixed at construction before
 * they send anything to it, and the download checks a redirect target again. The manifest comes
 * back in one piece, while the installer is streamed chunk by chunk into a temporary file that is
 * hashed on the way. The file is handed out only after the whole body has arrived and its digest
 * matches; otherwise its folder disappears with the object that owns it.
 */
#include "features/updater/infrastructure/bitbucket_update_remote_data_source.h"

#include "core/config/app_config.h"
#include "core/logging/app_logger.h"
#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace pellacorda {
namespace {

// 1 MiB, given to the manifest request as its response limit; the installer download does not use
// it.
constexpr qint64 maxManifestBytes = 1024 * 1024;

// deleteLater() instead of delete, because the coroutine can resume from inside one of the reply's
// own signals, and destroying the sender there would crash when control returns to it.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The digest is compared as text with the output of toHex(), which is lower case, so an upper-case
// digest has to be normalized before it gets here.
bool isSha256(const QString &digest)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(digest).hasMatch();
}

// "platforms" and its "windows", where present, are objects.
bool hasUsableShape(const nlohmann::ordered_json &manifest)
{
    // fetchManifest later writes a member into "windows" with operator[], which throws on an array
    // or a text. Absent members pass, but a null one does not, since null is not an object.
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end())
        return true;
    if (!platforms->is_object())
        return false;
    const auto windows = platforms->find("windows");
    return windows == platforms->end() || windows->is_object();
}

// The installer as it arrives: written into a fresh private folder and hashed chunk by chunk.
// Unless `finish` hands it out verified, the file and its folder are removed with this object.
class InstallerFile
{
public:
    explicit InstallerFile(QString baseName) : m_baseName(std::move(baseName)) {}

    // The first chunk creates the folder and the file, so an answer without a usable body, such as
    // a redirect, leaves nothing on disk. A short write counts as failure, which makes streamGet
    // stop the transfer.
    bool write(const QByteArray &bytes)
    {
        if (!open())
            return false;
        m_hash.addData(bytes);
        return m_file.write(bytes) == bytes.size();
    }

    std::optional<DownloadedInstaller> finish(const QString &expectedSha256)
    {
        // With an empty body no chunk has opened the file yet, so it is created here and the
        // digest of zero bytes is compared. The flush comes before the close because close()
        // returns nothing, and a full disk would otherwise go unnoticed.
        if (!open() || !m_file.flush())
            return std::nullopt;
        m_file.close();
        if (QString::fromLatin1(m_hash.result().toHex()) != expectedSha256) {
            AppLogger::instance().warning(
                QStringLiteral("UPDATE"),
                QStringLiteral("O instalador baixado não confere com o SHA-256 "
                               "do manifesto; o arquivo foi descartado."));
            return std::nullopt;
        }
        // The path is good only while the folder exists, so the ownership of the folder leaves
        // together with it.
        return DownloadedInstaller(std::move(m_folder), m_file.fileName());
    }

private:
    bool open()
    {
        if (m_file.isOpen())
            return true;
        if (m_folder)
            return false; // opening failed once already
        m_folder = std::make_shared<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/pellacorda-update-XXXXXX"));
        if (!m_folder->isValid())
            return false;
        m_file.setFileName(m_folder->filePath(m_baseName));
        // NewOnly makes the opening fail if the name already exists, so an existing file is never
        // overwritten.
        return m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }

    const QString m_baseName;
    // Declared before m_file, hence destroyed after it: the file is closed by the time the folder
    // is removed, and Windows does not delete a file that is still open this way.
    std::shared_ptr<QTemporaryDir> m_folder;
    QFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

struct Exchange
{
    // Stays 0 when no HTTP answer came, for example after a failed connection.
    int status = 0;
    QByteArray location;
    // The whole body arrived and every chunk was taken.
    bool complete = false;
};

// One GET that follows no redirect. A 200 body goes chunk by chunk to `take`, which answers false
// to stop; any other body is dropped. No byte for `inactivityLimit` ends the exchange.
QCoro::Task<Exchange> streamGet(QNetworkAccessManager &network,
                                QUrl url,
                                std::chrono::milliseconds inactivityLimit,
                                std::function<bool(QNetworkReply &, const QByteArray &)> take)
{
    QNetworkRequest request(url);
    // Redirects come back as plain answers, so that download() can check the target host before
    // any request goes there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // 0 switches off Qt's own transfer timeout; the timer below is the one that decides when the
    // exchange has stalled.
    request.setTransferTimeout(0);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));

    bool stalled = false;
    bool refused = false;
    QTimer silence;
    silence.setSingleShot(true);
    // The flag is set before abort(), because abort() emits finished and the code after the wait
    // reads the flag to tell a stall from other errors. The handlers hold references to locals of
    // this coroutine, so they must be disconnected before it ends.
    QObject::connect(&silence, &QTimer::timeout, reply.get(), [&] {
        stalled = true;
        reply->abort();
    });
    // Each call restarts the silence timer and empties the reply's buffer, even for a body that is
    // not wanted, so that such a body does not pile up in memory. After a refusal nothing more
    // reaches `take`.
    const auto drain = [&] {
        silence.start(inactivityLimit);
        const QByteArray chunk = reply->readAll();
        if (refused || chunk.isEmpty())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 200 && !take(*reply, chunk)) {
            refused = true;
            reply->abort();
        }
    };
    // Arriving headers count as a sign of life too, so a slow start of the body gets the full
    // limit again.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                     [&] { silence.start(inactivityLimit); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
    silence.start(inactivityLimit);
    QNetworkReply *const pending = reply.get();
    // A reply that has already finished will not emit finished again, so it is not waited for.
    if (!reply->isFinished())
        co_await qCoro(pending).waitForFinished();
    if (!stalled && !refused)
        drain(); // what arrived with the end
    // Stopped only after the last drain, which starts the timer again.
    silence.stop();
    // The reply outlives this frame until its deferred deletion; its handlers do not.
    QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);

    Exchange exchange;
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.location = reply->rawHeader("Location").trimmed();
    // Computed after the last drain, since that call can still set `refused`. A connection cut in
    // mid-body shows up as a reply error, so a truncated file does not pass as complete.
    exchange.complete = !stalled && !refused && reply->error() == QNetworkReply::NoError;
    if (stalled)
        AppLogger::instance().warning(
            QStringLiteral("UPDATE"),
            QStringLiteral("Download do instalador parado por %1 s; cancelado.")
                .arg(inactivityLimit.count() / 1000.0));
    co_return exchange;
}

} // namespace

// m_manifestUrl is declared before m_allowedHosts and is therefore set first; the hosts must be
// built from the member, because the parameter has been moved from.
BitbucketUpdateRemoteDataSource::BitbucketUpdateRemoteDataSource(
    QString manifestUrl, std::chrono::milliseconds inactivityLimit)
    : m_manifestUrl(std::move(manifestUrl))
    , m_allowedHosts(buildAllowedHosts(m_manifestUrl))
    , m_inactivityLimit(inactivityLimit)
{
}

QSet<QString> BitbucketUpdateRemoteDataSource::buildAllowedHosts(const QString &manifestUrl)
{
    QSet<QString> hosts;
    const QUrl releases(AppConfig::releasesBaseUrl());
    const QString releaseHost = releases.host().trimmed().toLower();
    // An empty host is left out. If neither address yields a host, the set stays empty and
    // isAllowedUri refuses everything.
    if (!releaseHost.isEmpty())
        hosts.insert(releaseHost);
    const QUrl manifest(manifestUrl, QUrl::StrictMode);
    // A manifest address other than the configured one adds no host of its own, so it is fetched
    // only if it lies on the release host.
    if (manifest.isValid() && manifest.scheme().toLower() == QStringLiteral("https") &&
        !manifest.host().isEmpty() && manifestUrl == AppConfig::updateManifestUrl())
        hosts.insert(manifest.host().trimmed().toLower());
    return hosts;
}

bool BitbucketUpdateRemoteDataSource::isAllowedUri(const QUrl &url) const
{
    // Lower-cased like the entries of the set. The whole host has to match: a subdomain of a
    // listed host does not count as listed.
    const QString host = url.host().trimmed().toLower();
    return url.isValid() && url.scheme().toLower() == QStringLiteral("https") && !host.isEmpty() &&
           m_allowedHosts.contains(host);
}

QCoro::Task<std::optional<AppUpdateInfo>>
BitbucketUpdateRemoteDataSource::fetchLatestVersionInfo(QString currentVersion)
{
    try {
        // Awaited inside the try, so that exceptions from the request or the JSON handling surface
        // here and become none.
        co_return co_await fetchManifest(std::move(currentVersion));
    } catch (const std::exception &error) {
        AppLogger::instance().warning(QStringLiteral("UPDATE"),
                                      QStringLiteral("Manifesto de atualização indisponível: %1")
                                          .arg(QString::fromUtf8(error.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AppUpdateInfo>>
BitbucketUpdateRemoteDataSource::fetchManifest(QString currentVersion)
{
    const QUrl manifestUrl(m_manifestUrl, QUrl::StrictMode);
    if (!isAllowedUri(manifestUrl))
        co_return std::nullopt;
    HttpRequest request;
    request.url = manifestUrl;
    request.setHeader("Accept", "application/json");
    request.timeout = manifestTimeout;
    request.maxResponseBytes = maxManifestBytes;
    const HttpResponse response = co_await sendHttpRequest(m_network, std::move(request));
    if (response.statusCode != 200)
        co_return std::nullopt;
    std::optional<nlohmann::ordered_json> manifest = JsonValues::parseObject(response.body);
    if (!manifest || !hasUsableShape(*manifest))
        co_return std::nullopt;

    // Points into `manifest`, so it stays usable only while that object keeps its members where
    // they are.
    nlohmann::ordered_json *windows = nullptr;
    if (const auto platforms = manifest->find("platforms"); platforms != manifest->end()) {
        if (const auto found = platforms->find("windows"); found != platforms->end())
            windows = &*found;
    }
    const std::optional<QString> address = AppUpdateInfo::installerAddress(*manifest);
    if (!address)
        co_return std::nullopt;
    const bool absolute = address->startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                          address->startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    // A relative address is resolved against the manifest's: a manifest at /dl/latest.json that
    // names setup.exe gives /dl/setup.exe on the same host. An address with some other scheme also
    // takes this branch, keeps its scheme and is refused by the check below.
    const QUrl installer = absolute ? QUrl(*address, QUrl::StrictMode)
                                    : manifestUrl.resolved(QUrl(*address, QUrl::StrictMode));
    if (!isAllowedUri(installer))
        co_return std::nullopt;

    // The nested member first: adding a top-level member may move what `windows` points at.
    const std::string resolved = installer.toString(QUrl::FullyEncoded).toStdString();
    // The checked absolute address replaces what the manifest said, in both places where it may
    // stand, so fromJson does not get the unresolved text from either of them.
    if (windows)
        (*windows)["url"] = resolved;
    (*manifest)["download_url"] = resolved;
    co_return AppUpdateInfo::fromJson(*manifest, currentVersion);
}

QCoro::Task<std::optional<DownloadedInstaller>> BitbucketUpdateRemoteDataSource::downloadUpdateFile(
    QString url, std::optional<QString> expectedSha256, QString fileName, Progress progress)
{
    // Without a usable digest nothing is requested, since the file could not be verified
    // afterwards.
    const std::optional<QString> expected = AppUpdateInfo::normalizeSha256(expectedSha256);
    if (!expected || !isSha256(*expected))
        co_return std::nullopt;
    const QUrl address(url, QUrl::StrictMode);
    // Only the last path component is kept, so "a/b/setup.exe" becomes "setup.exe" and the file
    // stays in its temporary folder. A name ending in a slash leaves an empty text and is refused,
    // as is "..".
    const QString baseName = QFileInfo(fileName).fileName();
    if (!isAllowedUri(address) || baseName.isEmpty() || baseName == QStringLiteral(".."))
        co_return std::nullopt;
    try {
        co_return co_await download(address, *expected, baseName, std::move(progress));
    } catch (const std::exception &error) {
        AppLogger::instance().warning(QStringLiteral("UPDATE"),
                                      QStringLiteral("Falha no download do instalador: %1")
                                          .arg(QString::fromUtf8(error.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<DownloadedInstaller>> BitbucketUpdateRemoteDataSource::download(
    QUrl url, QString expectedSha256, QString fileName, Progress progress)
{
    // The first address and at most one redirect.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // New for each attempt, so bytes and digest of one answer cannot mix with those of the
        // next. Leaving the pass without finish() removes what was written.
        InstallerFile installer(fileName);
        qint64 received = 0;
        // Refers to `installer` and `received` of this pass, which outlive the exchange because it
        // is awaited within the same pass.
        auto onChunk = [&](QNetworkReply &reply, const QByteArray &chunk) {
            if (!installer.write(chunk))
                return false;
            received += chunk.size();
            // A missing length reads as 0, and then no progress is reported. With 512 of 2048
            // bytes received the fraction is 0.25.
            const qint64 total = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (total > 0 && progress)
                progress(double(received) / double(total), received, total);
            return true;
        };
        const Exchange exchange =
            co_await streamGet(m_network, url, m_inactivityLimit, std::move(onChunk));
        // On the second pass a redirect is not followed; it falls through to the status test below
        // and ends as none.
        if (isRedirect(exchange.status) && attempt == 0) {
            if (exchange.location.isEmpty())
                co_return std::nullopt;
            // Location may be relative, so it is resolved against the address that sent it, and
            // the result must pass the host check before the next pass uses it.
            const QUrl target =
                url.resolved(QUrl(QString::fromUtf8(exchange.location), QUrl::StrictMode));
            if (!isAllowedUri(target))
                co_return std::nullopt;
            url = target;
            continue;
        }
        if (exchange.status != 200 || !exchange.complete)
            co_return std::nullopt;
        co_return installer.finish(expectedSha256);
    }
    co_return std::nullopt;
}

} // namespace pellacorda
