/*
 * Follows the update provider from check to exit, with one fake for the download source and one
 * for the signature check and installer start. The normal path is check, download, signature
 * check, ready, and then a separate call that starts the installer and exits with code 0. Switches
 * on the fakes make single steps fail, and the tests compare status, message, recorded calls and
 * the file on disk. Exit codes land in a list, so the test process keeps running.
 */
#include "features/updater/application/update_provider.h"

#include "support/await_task.h"
#include "support/fake_updater.h"
#include "support/notification_log.h"

#include <QFileInfo>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::availableUpdate;

// The provider over the fake source and launcher, its exits recorded instead of taken.
struct Updater
{
    explicit Updater(std::optional<AppUpdateInfo> manifest = availableUpdate(),
                     bool withLauncher = true)
        : provider(source, withLauncher ? &launcher : nullptr, [this](int code) {
            exits.push_back(code);
        })
    {
        source.manifest = std::move(manifest);
        // The check runs to its end here, so a test starts with the status already decided;
        // switches set on the fakes afterwards affect the download and the start.
        fixtures::awaitTask(provider.checkForUpdates());
    }

    // The provider is declared last because it refers to the source, the launcher and, through its
    // callback, the exit list; it is therefore destroyed before them.
    fixtures::FakeUpdateSource source;
    fixtures::RecordingInstallerLauncher launcher;
    std::vector<int> exits;
    UpdateProvider provider;
};

TEST(UpdateProviderTest, TheCheckOffersOnlyANewerReleaseAndNothingWithoutALauncher)
{
    AppUpdateInfo older = availableUpdate();
    older.latestVersion = QStringLiteral("1.0.9");
    struct Row
    {
        const char *name;
        std::optional<AppUpdateInfo> manifest;
        bool withLauncher;
        UpdateStatus status;
        int checks;
    };
    for (const Row &row : {
             Row{"newer", availableUpdate(), true, UpdateStatus::available, 1},
             Row{"not newer", older, true, UpdateStatus::upToDate, 1},
             Row{"no manifest", std::nullopt, true, UpdateStatus::upToDate, 1},
             Row{"no launcher: never asks", availableUpdate(true), false, UpdateStatus::upToDate,
                 0},
         }) {
        // In the last row the source is not asked at all, hence 0 checks, even though its manifest
        // holds a newer and mandatory release: without a launcher there is no way to install it.
        Updater u(row.manifest, row.withLauncher);
        EXPECT_EQ(u.provider.status(), row.status) << row.name;
        EXPECT_EQ(u.source.checks, row.checks) << row.name;
        EXPECT_EQ(u.provider.updateInfo().has_value(), row.status == UpdateStatus::available)
            << row.name;
    }
}

TEST(UpdateProviderTest, AVerifiedDownloadStartsTheInstallerSilentlyAndEndsTheProgram)
{
    Updater u;
    u.source.reportedFraction = 0.5;
    // A line holds the status as a number and the progress, so "4 0.5" is downloading at half and
    // "5 1" is ready. Reordering UpdateStatus would change the expected lines.
    fixtures::NotificationLog notifications(u.provider, [&u] {
        return QString::number(int(u.provider.status())) + QLatin1Char(' ') +
               QString::number(u.provider.downloadProgress());
    });
    // Despite its name, this call stops at readyToInstall; the start is left to
    // executeInstallerAndExit().
    fixtures::awaitTask(u.provider.startDownloadAndInstall());
    EXPECT_EQ(u.source.requestedUrl, availableUpdate().downloadUrl);
    EXPECT_EQ(u.source.requestedSha256, availableUpdate().sha256);
    EXPECT_EQ(u.source.requestedFileName, QStringLiteral("Pellacorda_Setup_v1.0.12+70.exe"));
    ASSERT_EQ(u.provider.status(), UpdateStatus::readyToInstall);
    EXPECT_EQ(u.provider.downloadProgress(), 1.0);
    const QString path = u.provider.downloadedFile()->filePath();
    EXPECT_EQ(u.launcher.verified, QStringList{path}) << "checked as soon as it arrived";
    EXPECT_TRUE(u.launcher.starts.empty());
    EXPECT_TRUE(u.exits.empty());
    EXPECT_EQ(notifications.lines(),
              QStringList({QStringLiteral("4 0"), QStringLiteral("4 0.5"), QStringLiteral("5 1")}))
        << "downloading, its progress, ready";

    u.provider.executeInstallerAndExit();
    ASSERT_EQ(u.launcher.starts.size(), 1u);
    EXPECT_EQ(u.launcher.starts[0].filePath, path);
    EXPECT_EQ(u.launcher.starts[0].arguments,
              QStringList({QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")}));
    EXPECT_EQ(u.exits, std::vector<int>{0});
}

TEST(UpdateProviderTest, FailuresEndInTheirMessagesAndStartNothing)
{
    AppUpdateInfo noDigest = availableUpdate();
    noDigest.sha256.reset();
    AppUpdateInfo noAddress = availableUpdate();
    noAddress.downloadUrl.clear();
    struct Row
    {
        const char *name;
        AppUpdateInfo manifest;
        bool delivers;
        bool refuses;
        const char *message;
    };
    // The rows tell the stages apart: a missing address fails although the source would deliver, a
    // refused signature needs a delivered file, and a missing digest has a message of its own,
    // unlike a failed download that had a digest.
    for (const Row &row : {
             Row{"no digest", noDigest, false, false, "Falha ao baixar o arquivo de instalação"},
             Row{"no file", availableUpdate(), false, false,
                 "Falha ao baixar ou validar a integridade (SHA-256) do instalador"},
             Row{"signature refused", availableUpdate(), true, true,
                 "Falha ao validar a assinatura digital do instalador"},
             Row{"no address", noAddress, true, false, "URL de download inválida"},
         }) {
        Updater u(row.manifest);
        u.source.delivers = row.delivers;
        u.launcher.refuses = row.refuses;
        fixtures::awaitTask(u.provider.startDownloadAndInstall());
        EXPECT_EQ(u.provider.status(), UpdateStatus::error) << row.name;
        EXPECT_EQ(u.provider.errorMessage(), QString::fromUtf8(row.message)) << row.name;
        EXPECT_FALSE(u.provider.downloadedFile()) << row.name;
        // With no downloaded file this call has to do nothing, neither start a program nor exit.
        u.provider.executeInstallerAndExit();
        EXPECT_TRUE(u.launcher.starts.empty()) << row.name;
        EXPECT_TRUE(u.exits.empty()) << row.name;
    }
}

TEST(UpdateProviderTest, ARefusedSignatureRemovesTheDownloadedFile)
{
    Updater u;
    u.launcher.refuses = true;
    fixtures::awaitTask(u.provider.startDownloadAndInstall());
    // Fatal because first() below needs a non-empty list; the fake records the path even when it
    // refuses the file.
    ASSERT_EQ(u.launcher.verified.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(u.launcher.verified.first()));
    // The folder around the file has to go as well, so a download needs a folder that holds
    // nothing else of value.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(u.launcher.verified.first()).absolutePath()));
}

TEST(UpdateProviderTest, AFailedStartKeepsTheInstallerReadyWithTheReason)
{
    Updater u;
    u.launcher.startFailure = QStringLiteral("acesso negado");
    fixtures::awaitTask(u.provider.startDownloadAndInstall());
    u.provider.executeInstallerAndExit();
    // Unlike a failed download, a failed start keeps the status and the file on disk, so the same
    // call can be repeated without downloading again.
    EXPECT_EQ(u.provider.status(), UpdateStatus::readyToInstall);
    EXPECT_EQ(u.provider.errorMessage(),
              QStringLiteral("Erro ao executar o instalador: acesso negado"));
    EXPECT_TRUE(u.exits.empty());
    EXPECT_TRUE(u.provider.downloadedFile()->exists());

    u.launcher.startFailure.reset();
    u.provider.executeInstallerAndExit();
    EXPECT_EQ(u.launcher.starts.size(), 1u) << "the retry";
    EXPECT_EQ(u.exits, std::vector<int>{0});
}

// Fails the running test on any message Qt warns with, such as a freed QObject's guard.
class WarningsFailTheTest
{
public:
    // qInstallMessageHandler() returns the handler it replaces; the destructor puts that one back,
    // so later tests in this process keep their usual output.
    WarningsFailTheTest() { m_previous = qInstallMessageHandler(&failOnWarning); }
    ~WarningsFailTheTest() { qInstallMessageHandler(m_previous); }

private:
    // Static because Qt takes a plain function pointer, which cannot carry an object.
    static void failOnWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            ADD_FAILURE() << "Qt warned: " << message.toStdString();
    }

    QtMessageHandler m_previous = nullptr;
};

TEST(UpdateProviderTest, DownloadsInARowAndTheProviderGoneAfterOneLeaveNoWarning)
{
    // Declared before both updaters, so it is still installed while they are destroyed and also
    // catches warnings from their teardown.
    WarningsFailTheTest warnings;
    {
        // This block destroys the first provider after its two downloads and before the next one
        // begins, so anything left over from it can still warn during the later run.
        Updater u;
        u.source.reportedFraction = 0.5;
        u.source.delivers = false;
        fixtures::awaitTask(u.provider.startDownloadAndInstall());
        ASSERT_EQ(u.provider.status(), UpdateStatus::error);

        u.source.delivers = true; // "Sim" again, now with a good download.
        fixtures::awaitTask(u.provider.startDownloadAndInstall());
        EXPECT_EQ(u.provider.status(), UpdateStatus::readyToInstall);
    }
    Updater again;
    again.source.reportedFraction = 0.25;
    fixtures::awaitTask(again.provider.startDownloadAndInstall());
    EXPECT_EQ(again.provider.status(), UpdateStatus::readyToInstall);
}

TEST(UpdateProviderTest, DismissingKeepsTheUpdateAvailable)
{
    Updater u;
    // Dismissal is a flag beside the status: the release remains available, and the badge and
    // notices go by the flag when they hide.
    u.provider.dismissUpdate();
    EXPECT_TRUE(u.provider.updateDismissed());
    EXPECT_EQ(u.provider.status(), UpdateStatus::available);
}

} // namespace
} // namespace pellacorda
