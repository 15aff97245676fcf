/*
 * Drives the update from check to download to installer start, and tells listeners about each step
 * through the status, progress and error message. A check stores the release on offer, the
 * download needs that release, and the start needs the verified file the download leaves behind.
 * Both coroutines may outlive the provider, so they test a guarded pointer after each wait before
 * touching a member.
 */
#include "features/updater/application/update_provider.h"

#include "features/updater/domain/installer_launcher.h"
#include "features/updater/domain/release_version.h"
#include "features/updater/domain/update_errors.h"
#include "features/updater/domain/update_remote_data_source.h"

#include <QCoreApplication>
#include <QPointer>

namespace pellacorda {

UpdateProvider::UpdateProvider(UpdateRemoteDataSource &source,
                               InstallerLauncher *launcher,
                               ExitProgram exitProgram)
    : m_source(source)
    , m_launcher(launcher)
    , m_exitProgram(std::move(exitProgram))
    , m_currentVersion(QString::fromLatin1(runningReleaseVersion))
{
    // Calling an empty std::function throws, so a default is put in place once and
    // executeInstallerAndExit() can call it untested.
    if (!m_exitProgram)
        m_exitProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
}

QString UpdateProvider::installerFileName(const QString &version)
{
    return QStringLiteral("Pellacorda_Setup_v") + version + QStringLiteral(".exe");
}

QCoro::Task<> UpdateProvider::checkForUpdates()
{
    QPointer<UpdateProvider> self(this);
    m_status = UpdateStatus::checking;
    m_errorMessage.reset();
    notifyListeners();
    std::optional<AppUpdateInfo> info;
    try {
        // Without a launcher nothing is fetched; `info` stays empty and the check ends as
        // upToDate.
        if (m_launcher)
            info = co_await m_source.fetchLatestVersionInfo(m_currentVersion);
    } catch (const std::exception &error) {
        // A failed request also resumes after a wait, so the provider may be gone here as well.
        if (!self)
            co_return;
        m_errorMessage = QString::fromUtf8(error.what());
        m_status = UpdateStatus::error;
        notifyListeners();
        co_return;
    }
    if (!self)
        co_return;
    if (info && info->hasUpdate()) {
        m_updateInfo = std::move(info);
        m_status = UpdateStatus::available;
    } else {
        m_status = UpdateStatus::upToDate;
    }
    notifyListeners();
}

QCoro::Task<> UpdateProvider::startDownloadAndInstall()
{
    QPointer<UpdateProvider> self(this);
    // Covers both a download asked for before any check found an update and a manifest that names
    // no address.
    if (!m_updateInfo || m_updateInfo->downloadUrl.isEmpty()) {
        fail(QStringLiteral("URL de download inválida"));
        co_return;
    }
    m_status = UpdateStatus::downloading;
    m_downloadProgress = 0;
    m_errorMessage.reset();
    notifyListeners();
    // A copy, because another check may replace m_updateInfo while the download is awaited.
    const AppUpdateInfo info = *m_updateInfo;
    std::optional<DownloadedInstaller> file;
    try {
        QString fileName = installerFileName(info.latestVersion);
        // Holds the guarded pointer and not `this`, so progress that arrives after the provider is
        // destroyed is ignored.
        auto onProgress = [self](double fraction, qint64, qint64) {
            if (!self)
                return;
            self->m_downloadProgress = fraction;
            self->notifyListeners();
        };
        file = co_await m_source.downloadUpdateFile(info.downloadUrl, info.sha256,
                                                    std::move(fileName), std::move(onProgress));
        if (!self)
            co_return;
        // The signature is checked before the file is stored, so readyToInstall is never reported
        // for a refused installer. A missing file skips the check and is reported below.
        if (file && file->exists() && m_launcher)
            m_launcher->verify(file->filePath());
    } catch (const InstallerRefused &) {
        // Dropping the file removes it and its folder.
        if (self)
            fail(QStringLiteral("Falha ao validar a assinatura digital do instalador"));
        co_return;
    } catch (const std::exception &error) {
        if (self)
            fail(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!file || !file->exists() || !m_launcher) {
        // The integrity wording is used only when the manifest gave a digest to compare with.
        fail(info.sha256 ? QStringLiteral(
                               "Falha ao baixar ou validar a integridade (SHA-256) do instalador")
                         : QStringLiteral("Falha ao baixar o arquivo de instalação"));
        co_return;
    }
    // Stored before the status changes, so listeners told of readyToInstall already find the file.
    m_downloadedFile = std::move(file);
    m_status = UpdateStatus::readyToInstall;
    m_downloadProgress = 1;
    notifyListeners();
}

void UpdateProvider::executeInstallerAndExit()
{
    // The file is looked for again, since it may have disappeared from the disk after the
    // download.
    if (!m_downloadedFile || !m_downloadedFile->exists() || !m_launcher)
        return;
    try {
        m_launcher->start(m_downloadedFile->filePath(),
                          {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")});
    } catch (const std::exception &error) {
        // The status and the file are left as they were, so the start can be tried again.
        m_errorMessage =
            QStringLiteral("Erro ao executar o instalador: ") + QString::fromUtf8(error.what());
        notifyListeners();
        return;
    }
    // The running installer still needs its file.
    m_downloadedFile->keepAfterExit();
    // Comes last: the folder must already be marked to stay, or it would be deleted with this
    // object while the installer is using it.
    m_exitProgram(0);
}

void UpdateProvider::dismissUpdate()
{
    m_updateDismissed = true;
    notifyListeners();
}

void UpdateProvider::fail(const QString &message)
{
    m_errorMessage = message;
    m_status = UpdateStatus::error;
    notifyListeners();
}

} // namespace pellacorda
