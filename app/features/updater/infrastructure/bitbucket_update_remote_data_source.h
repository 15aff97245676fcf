#pragma once

#include "features/updater/domain/update_remote_data_source.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

#include <chrono>

namespace pellacorda {

// The release site: a JSON manifest and the installers it names, over HTTPS to the release
// site's own hosts only. A plain client of its own: no session, no token, the program's trusted
// roots.
class BitbucketUpdateRemoteDataSource : public UpdateRemoteDataSource
{
public:
    static constexpr std::chrono::milliseconds manifestTimeout{10000};
    static constexpr std::chrono::milliseconds defaultInactivityLimit{60000};

    // A download that receives no byte for `inactivityLimit` fails.
    explicit BitbucketUpdateRemoteDataSource(
        QString manifestUrl, std::chrono::milliseconds inactivityLimit = defaultInactivityLimit);

    QCoro::Task<std::optional<AppUpdateInfo>>
    fetchLatestVersionInfo(QString currentVersion) override;
    QCoro::Task<std::optional<DownloadedInstaller>>
    downloadUpdateFile(QString url,
                       std::optional<QString> expectedSha256,
                       QString fileName,
                       Progress progress) override;

    bool isAllowedUri(const QUrl &url) const;
    // The release site's host, and the manifest's when it is the built-in manifest over HTTPS.
    static QSet<QString> buildAllowedHosts(const QString &manifestUrl);

private:
    QCoro::Task<std::optional<AppUpdateInfo>> fetchManifest(QString currentVersion);
    QCoro::Task<std::optional<DownloadedInstaller>>
    download(QUrl url, QString expectedSha256, QString fileName, Progress progress);

    const QString m_manifestUrl;
    const QSet<QString> m_allowedHosts;
    const std::chrono::milliseconds m_inactivityLimit;
    QNetworkAccessManager m_network;
};

} // namespace pellacorda
