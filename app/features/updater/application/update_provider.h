#pragma once

#include "core/utils/change_notifier.h"
#include "features/updater/domain/app_update_info.h"
#include "features/updater/domain/downloaded_installer.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pellacorda {

class InstallerLauncher;
class UpdateRemoteDataSource;

enum class UpdateStatus { idle, checking, available, upToDate, downloading, readyToInstall, error };

// The self-updater's state: what the release site offers, the download of its installer and
// the start of a verified one. Without an installer launcher (any system but Windows) nothing is
// offered, so no update can be announced that could never be installed.
class UpdateProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    using ExitProgram = std::function<void(int exitCode)>;

    // `launcher` may be null. `exitProgram` ends the program once the installer runs; by default
    // it leaves the event loop.
    UpdateProvider(UpdateRemoteDataSource &source,
                   InstallerLauncher *launcher,
                   ExitProgram exitProgram = {});

    const QString &currentVersion() const { return m_currentVersion; }
    UpdateStatus status() const { return m_status; }
    const std::optional<AppUpdateInfo> &updateInfo() const { return m_updateInfo; }
    double downloadProgress() const { return m_downloadProgress; }
    // The last download or start failure.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool updateDismissed() const { return m_updateDismissed; }
    // The verified installer, once downloaded.
    const std::optional<DownloadedInstaller> &downloadedFile() const { return m_downloadedFile; }
    // "Pellacorda_Setup_v" + the whole version + ".exe".
    static QString installerFileName(const QString &version);

    QCoro::Task<> checkForUpdates();
    QCoro::Task<> startDownloadAndInstall();
    void executeInstallerAndExit();
    void dismissUpdate();

private:
    void fail(const QString &message);

    UpdateRemoteDataSource &m_source;
    InstallerLauncher *m_launcher;
    ExitProgram m_exitProgram;
    QString m_currentVersion;
    UpdateStatus m_status = UpdateStatus::idle;
    std::optional<AppUpdateInfo> m_updateInfo;
    double m_downloadProgress = 0;
    std::optional<QString> m_errorMessage;
    bool m_updateDismissed = false;
    std::optional<DownloadedInstaller> m_downloadedFile;
};

} // namespace pellacorda
