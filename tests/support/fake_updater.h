#pragma once

// An update source and an installer launcher that answer what a test sets and record what the
// updater asked of them.
#include "features/updater/domain/installer_launcher.h"
#include "features/updater/domain/update_errors.h"
#include "features/updater/domain/update_remote_data_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

namespace pellacorda::fixtures {

// A manifest's findings for version 1.0.12+70, with a digest unless a test removes it.
inline AppUpdateInfo availableUpdate(bool mandatory = false)
{
    AppUpdateInfo info;
    info.currentVersion = QStringLiteral("1.0.9+64");
    info.latestVersion = QStringLiteral("1.0.12+70");
    info.downloadUrl = QStringLiteral("https://releases.example/desktop-releases/setup.exe");
    info.isMandatory = mandatory;
    info.sha256 = QString(64, u'a');
    return info;
}

class FakeUpdateSource : public UpdateRemoteDataSource
{
public:
    QCoro::Task<std::optional<AppUpdateInfo>> fetchLatestVersionInfo(QString) override
    {
        ++checks;
        // A copy: QCoro moves from a named value it is given.
        std::optional<AppUpdateInfo> answer = manifest;
        co_return answer;
    }

    QCoro::Task<std::optional<DownloadedInstaller>> downloadUpdateFile(
        QString url, std::optional<QString> sha256, QString fileName, Progress progress) override
    {
        requestedUrl = url;
        requestedSha256 = sha256;
        requestedFileName = fileName;
        if (reportedFraction)
            progress(*reportedFraction, 1, 1);
        // A held download goes on once the test sets `holdDownload` back to false.
        constexpr std::chrono::milliseconds pause(5);
        while (holdDownload)
            co_await QCoro::sleepFor(pause);
        if (!delivers)
            co_return std::nullopt;
        auto folder = std::make_shared<QTemporaryDir>();
        QFile file(folder->filePath(fileName));
        file.open(QIODevice::WriteOnly);
        file.write("MZ");
        co_return DownloadedInstaller(folder, file.fileName());
    }

    std::optional<AppUpdateInfo> manifest;
    bool delivers = true;
    std::optional<double> reportedFraction;
    bool holdDownload = false;
    int checks = 0;
    QString requestedUrl;
    std::optional<QString> requestedSha256;
    QString requestedFileName;
};

class RecordingInstallerLauncher : public InstallerLauncher
{
public:
    struct Start
    {
        QString filePath;
        QStringList arguments;
    };

    void verify(const QString &filePath) override
    {
        verified << filePath;
        if (refuses)
            throw InstallerRefused(QStringLiteral("assinatura inválida"));
    }
    void start(const QString &filePath, const QStringList &arguments) override
    {
        if (startFailure)
            throw InstallerStartFailed(*startFailure);
        starts.push_back({filePath, arguments});
    }

    bool refuses = false;
    std::optional<QString> startFailure;
    QStringList verified;
    std::vector<Start> starts;
};

} // namespace pellacorda::fixtures
