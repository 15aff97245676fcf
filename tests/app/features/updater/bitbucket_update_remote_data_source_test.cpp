/*
 * Runs the updater's manifest reading and installer download against a fake release server, and
 * checks the version comparison on its own. ReleaseSite points an environment variable at that
 * server, so the manifest address from AppConfig leads there. Its fetch() and download() build a
 * data source and wait for the asynchronous call to end. Besides the results, tests read the
 * server's request log, to show that a refused address or digest costs no request, and list the
 * download folders in the temporary folder, to show that a failure leaves none behind.
 */
#include "features/updater/infrastructure/bitbucket_update_remote_data_source.h"

#include "core/config/app_config.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/domain/release_version.h"
#include "support/await_task.h"
#include "support/fake_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeBackend;
using fixtures::FakeResponse;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

const QString installerPath = QStringLiteral("/desktop-releases/setup.exe");

// Gives 64 lower-case hexadecimal digits, two for each of the 32 bytes of the digest.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The release site is the fake server: the build setting points at it for the test.
struct ReleaseSite : ::testing::Test
{
    // Runs before a test asks AppConfig for the manifest address, which has to see the new value.
    // The test authority is trusted first, since the data source accepts the server through HTTPS
    // alone. The ending slash makes the value a folder, where version.json is served.
    ReleaseSite()
    {
        FakeBackend::trustTestAuthority();
        m_previous = qgetenv("PELLACORDA_RELEASES_URL");
        qputenv("PELLACORDA_RELEASES_URL",
                (site.baseAddress() + QStringLiteral("/desktop-releases/")).toUtf8());
    }
    // Puts the earlier value back so that later tests do not inherit the address. This runs before
    // the site member is destroyed, so the variable stops naming the server while it still exists.
    ~ReleaseSite() override { qputenv("PELLACORDA_RELEASES_URL", m_previous); }

    // Sets the answer for the manifest anew on each call, so one test can try many manifests in
    // turn. The running version passed on is what the result falls back to when the manifest names
    // none.
    std::optional<AppUpdateInfo> fetch(const ordered_json &manifest)
    {
        site.on(QStringLiteral("GET"), QStringLiteral("/desktop-releases/version.json"),
                FakeResponse::json(200, manifest));
        BitbucketUpdateRemoteDataSource source(AppConfig::updateManifestUrl());
        return fixtures::awaitTask(source.fetchLatestVersionInfo(QStringLiteral("1.0.9+64")));
    }

    struct Download
    {
        // Empty when the download was refused or failed. While set, it keeps the installer and its
        // folder on disk.
        std::optional<DownloadedInstaller> file;
        // The fractions from 0 to 1 in the order they were reported.
        std::vector<double> fractions;
    };
    // An empty url stands for the usual installer path on the fake server.
    Download download(std::optional<QString> sha256, QString url = {})
    {
        // The limit of 400 ms keeps the stalled download short, yet leaves ample room for answers
        // whose chunks come 20 ms apart.
        BitbucketUpdateRemoteDataSource source(AppConfig::updateManifestUrl(), 400ms);
        Download result;
        // The progress callback writes into result by reference, which holds because the download
        // has ended before result is returned.
        result.file = fixtures::awaitTask(source.downloadUpdateFile(
            url.isEmpty() ? site.baseAddress() + installerPath : url, sha256,
            QStringLiteral("Pellacorda_Setup_v1.0.12+70.exe"),
            [&result](double fraction, qint64, qint64) { result.fractions.push_back(fraction); }));
        return result;
    }

    // Download folders left in the temporary folder.
    static QStringList leftovers()
    {
        // Matches by name over the whole temporary folder, so a download that a test still holds
        // is listed as well. The tests that expect an empty list keep no result.
        return QDir(QDir::tempPath())
            .entryList({QStringLiteral("pellacorda-update-*")}, QDir::AllEntries);
    }

    // A new fixture is made for each test, so its answers and its request log start empty.
    FakeBackend site;

private:
    QByteArray m_previous;
};

TEST(ReleaseVersionTest, ComparesNumbersAndBuildNumbersAgainstTheRunningVersion)
{
    struct Row
    {
        const char *latest;
        bool update;
    };
    // The rows are written for a running release of 1.0.9+64 and have to be revised when
    // runningReleaseVersion changes. With equal numbers the build decides: 65 is newer, 64 and 63
    // are not, and a version without a build is no update.
    for (const Row &row : {
             Row{"1.0.10", true},       // 10 > 9 as numbers, not as text
             Row{"1.0.9", false},       // no build number to compare
             Row{"1.0.9+65", true},     //
             Row{"1.0.9+64", false},    //
             Row{"1.0.9+63", false},    //
             Row{"1.1", true},          //
             Row{"1.0.12+70", true},    //
             Row{"0.9.99", false},      //
             Row{"v1.2.0", false},      // "v1" counts as 0
             Row{"1.0.12:evil", false}, // would name an alternate data stream
             Row{"2.0.0:evil", false},  // newer by the numbers, refused by its form
             Row{"1.0.12/../x", false}, //
             Row{"", false},
         }) {
        AppUpdateInfo info;
        info.currentVersion = QString::fromLatin1(runningReleaseVersion);
        info.latestVersion = QString::fromLatin1(row.latest);
        // Asks both questions at once: whether the version is newer and whether its form is
        // acceptable. "2.0.0:evil" passes the first and fails the second.
        EXPECT_EQ(info.hasUpdate(), row.update) << row.latest;
    }
    EXPECT_GT(compareVersions(QStringLiteral("1.0.10"), QStringLiteral("1.0.9+64")), 0);
    // Three numbers are compared: both sides are 1.0.9, so the fourth, 8 against 1, changes
    // nothing.
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.9.8"), QStringLiteral("1.0.9.1")), 0);
    // With "v1" read as 0 this compares 0.2.0 with 1.0.9, which is older.
    EXPECT_LT(compareVersions(QStringLiteral("v1.2.0"), QStringLiteral("1.0.9+64")), 0);
    EXPECT_GT(compareVersions(QStringLiteral("2.0.0:evil"), QStringLiteral("1.0.9")), 0)
        << "the comparison alone would take it; the version check refuses it";
    // The build number is dropped from the core of the version but stays in the installer's file
    // name.
    EXPECT_EQ(versionCore(QStringLiteral("1.0.12+70")), QStringLiteral("1.0.12"));
    EXPECT_EQ(UpdateProvider::installerFileName(QStringLiteral("1.0.12+70")),
              QStringLiteral("Pellacorda_Setup_v1.0.12+70.exe"));
}

TEST_F(ReleaseSite, ReadsTheManifestAndKeepsOnlyInstallersOnTheReleaseHost)
{
    const QString base = site.baseAddress();
    struct Row
    {
        const char *name;
        ordered_json manifest;
        std::optional<QString> url; // none: no update information at all
    };
    // In the first row the blank Windows address is passed over for download_url. Its leading
    // slash starts at the root of the host, while plain "setup.exe" lands in /desktop-releases/.
    // The row for another host keeps the server's own port, so the name localhost alone is enough
    // for a refusal.
    const std::vector<Row> rows = {
        {"a relative path on the manifest's host",
         {{"version", "1.0.12+70"},
          {"platforms", {{"windows", {{"url", "  "}}}}},
          {"download_url", "/files/setup.exe"}},
         base + QStringLiteral("/files/setup.exe")},
        {"a path relative to the manifest's folder",
         {{"version", "1.0.12"}, {"download_url", "setup.exe"}},
         base + QStringLiteral("/desktop-releases/setup.exe")},
        {"an absolute address on the release host",
         {{"version", "1.0.12"},
          {"platforms", {{"windows", {{"url", (base + installerPath).toStdString()}}}}}},
         base + installerPath},
        {"plain http", {{"version", "1.0.12"}, {"download_url", "http://127.0.0.1/setup.exe"}}, {}},
        {"another host",
         {{"version", "1.0.12"},
          {"download_url",
           QStringLiteral("https://localhost:%1/setup.exe").arg(site.port()).toStdString()}},
         {}},
        {"another scheme", {{"version", "1.0.12"}, {"download_url", "file:///C:/setup.exe"}}, {}},
        {"no installer", {{"version", "1.0.12"}}, {}},
        {"platforms not an object", {{"version", "1.0.12"}, {"platforms", "windows"}}, {}},
        {"windows not an object",
         {{"version", "1.0.12"}, {"platforms", {{"windows", ordered_json::array()}}}},
         {}},
    };
    for (const Row &row : rows) {
        const std::optional<AppUpdateInfo> info = fetch(row.manifest);
        // Compared before the address, so a row that expects nothing ends here and one that
        // expects an address never reads an empty result.
        ASSERT_EQ(info.has_value(), row.url.has_value()) << row.name;
        if (info) {
            EXPECT_EQ(info->downloadUrl, *row.url) << row.name;
        }
    }
}

TEST_F(ReleaseSite, TakesTheDigestAndTheMandatoryFlagAsWritten)
{
    // The digest is trimmed and lowered but not measured: these ten digits pass here, and its
    // length matters when the download starts.
    std::optional<AppUpdateInfo> info = fetch({{"version", "1.0.12+70"},
                                               {"mandatory", true},
                                               {"download_url", "setup.exe"},
                                               {"sha256", "  ABCDEF0123  "},
                                               {"release_notes", "x"}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->latestVersion, QStringLiteral("1.0.12+70"));
    EXPECT_TRUE(info->isMandatory);
    EXPECT_EQ(info->sha256, QStringLiteral("abcdef0123"));
    EXPECT_TRUE(info->hasUpdate());

    // Each field has its own rule. The text "true" is not the JSON value, a missing version
    // becomes the running one, and an empty Windows digest still hides the "ab" at the top level.
    info = fetch({{"mandatory", "true"},
                  {"download_url", "setup.exe"},
                  {"platforms", {{"windows", {{"sha256", ""}}}}},
                  {"sha256", "ab"}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->latestVersion, QStringLiteral("1.0.9+64")) << "no version: the running one";
    EXPECT_FALSE(info->isMandatory) << "only the JSON value true";
    EXPECT_EQ(info->sha256, std::nullopt) << "the Windows digest, though empty, comes first";
    // Follows from the fallback: the running version is not newer than itself.
    EXPECT_FALSE(info->hasUpdate());
}

TEST_F(ReleaseSite, AnUnusableAnswerIsNoUpdate)
{
    BitbucketUpdateRemoteDataSource source(AppConfig::updateManifestUrl());
    const QString manifest = QStringLiteral("/desktop-releases/version.json");
    // In turn a missing manifest, a text that is not JSON, JSON that is not an object, and a
    // redirect status, whose body is not taken as a manifest although it is an object.
    for (const FakeResponse &answer : {
             FakeResponse::json(404, {{"detail", "Not found."}}),
             FakeResponse::text(200, "{not json"),
             FakeResponse::json(200, ordered_json::array({1})),
             FakeResponse::json(302, ordered_json::object()),
         }) {
        site.on(QStringLiteral("GET"), manifest, answer);
        EXPECT_FALSE(fixtures::awaitTask(source.fetchLatestVersionInfo(QStringLiteral("1.0.9"))))
            << answer.status << " " << answer.body.toStdString();
    }
    // A manifest address that is not the built-in one gives no host of its own.
    BitbucketUpdateRemoteDataSource elsewhere(
        QStringLiteral("https://localhost:%1/version.json").arg(site.port()));
    // The loop above has filled the log. The address uses this server's port, so a request sent to
    // it would show up here.
    site.clearRequests();
    EXPECT_FALSE(fixtures::awaitTask(elsewhere.fetchLatestVersionInfo(QStringLiteral("1.0.9"))));
    EXPECT_TRUE(site.requests().empty());
}

TEST_F(ReleaseSite, StreamsTheInstallerIntoAPrivateFolderAndReportsProgressWithALength)
{
    // Sizes chosen for the fractions below: 426 of 1000 bytes is 0.426, and 426 + 574 completes
    // the 1000.
    const std::vector<QByteArray> chunks = {QByteArray(426, 'a'), QByteArray(574, 'b')};
    FakeResponse answer = FakeResponse::text(200, {}, "application/octet-stream");
    answer.chunks = chunks;
    // The pause lets the two chunks arrive as separate reads, which the two progress reports
    // depend on.
    answer.chunkInterval = 20ms;
    site.on(QStringLiteral("GET"), installerPath, answer);

    // Upper case with blanks around it, as a person may paste it.
    const Download result = download(
        QStringLiteral("  ") + sha256Of(chunks[0] + chunks[1]).toUpper() + QStringLiteral(" \n"));
    ASSERT_TRUE(result.file);
    const QFileInfo file(result.file->filePath());
    EXPECT_EQ(file.fileName(), QStringLiteral("Pellacorda_Setup_v1.0.12+70.exe"));
    EXPECT_EQ(file.size(), 1000);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The result is zero, and so false, when neither the group nor others have a single right on
    // the folder.
    EXPECT_FALSE(QFileInfo(file.absolutePath()).permissions() & others)
        << "a folder only its owner may open";
    // The size is asserted before the elements are read, as indexing past the end of a vector is
    // undefined.
    ASSERT_EQ(result.fractions.size(), 2u);
    EXPECT_DOUBLE_EQ(result.fractions[0], 0.426);
    EXPECT_DOUBLE_EQ(result.fractions[1], 1.0);

    const QString folder = file.absolutePath();
    // A copy shares the folder with result.file. Resetting the copy takes away one holder, and the
    // folder has to stay for the other.
    std::optional<DownloadedInstaller> dropped = result.file;
    dropped.reset();
    EXPECT_TRUE(QFileInfo::exists(folder)) << "another copy still holds it";
}

TEST_F(ReleaseSite, WithoutALengthTheBodyEndsWithTheConnectionAndNoProgressIsReported)
{
    const QByteArray body = QByteArray(3000, 'x');
    FakeResponse answer = FakeResponse::text(200, {}, "application/octet-stream");
    answer.chunks = {body.left(1000), body.mid(1000, 1000), body.mid(2000)};
    answer.chunkInterval = 20ms;
    // Sends no length, so closing the connection is what marks the end of the body.
    answer.contentLength = -1;
    answer.ending = FakeResponse::Ending::close;
    site.on(QStringLiteral("GET"), installerPath, answer);

    // With no length to compare, the digest over all 3000 bytes is what proves the body complete.
    const Download result = download(sha256Of(body));
    ASSERT_TRUE(result.file);
    EXPECT_EQ(QFileInfo(result.file->filePath()).size(), 3000);
    // A fraction needs a total, and here there is none.
    EXPECT_TRUE(result.fractions.empty());
}

TEST_F(ReleaseSite, AMissingOrMalformedDigestRequestsNothing)
{
    // The server would answer, so an empty request log means that the digest was refused before
    // anything was sent.
    site.on(QStringLiteral("GET"), installerPath, FakeResponse::text(200, "MZ"));
    // No digest, blanks, 63 digits where 64 are needed, and 64 characters whose last, g, is not
    // hexadecimal.
    for (const std::optional<QString> &digest :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
          std::optional<QString>(QString(63, u'a')),
          std::optional<QString>(QString(63, u'a') + u'g')}) {
        EXPECT_FALSE(download(digest).file)
            << digest.value_or(QStringLiteral("none")).toStdString();
    }
    EXPECT_TRUE(site.requests().empty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReleaseSite, AFailedOrUnverifiedDownloadLeavesNoFileAndNoFolder)
{
    const QByteArray body(2000, 'z');
    const QString digest = sha256Of(body);
    // As long as the right body, 2000 bytes, so nothing but the digest tells them apart.
    FakeResponse wrongBytes = FakeResponse::text(200, QByteArray(2000, 'y'));
    // Announces 2000 bytes, sends 500 and then resets the connection.
    FakeResponse dropped = FakeResponse::text(200, {});
    dropped.chunks = {body.left(500)};
    dropped.contentLength = body.size();
    dropped.ending = FakeResponse::Ending::reset;
    // The same 500 of 2000 bytes without the reset: the other 1500 never come, and the time limit
    // set in download() has to end the wait.
    FakeResponse stalled = FakeResponse::text(200, {});
    stalled.chunks = {body.left(500)};
    stalled.contentLength = body.size();
    FakeResponse notFound = FakeResponse::text(404, "missing");
    for (const auto &[name, answer] : std::vector<std::pair<const char *, FakeResponse>>{
             {"wrong digest", wrongBytes},
             {"dropped connection", dropped},
             {"stalled past the limit", stalled},
             {"not found", notFound},
         }) {
        site.on(QStringLiteral("GET"), installerPath, answer);
        EXPECT_FALSE(download(digest).file) << name;
        // Checked after each case, so the message names the one that left a folder.
        EXPECT_TRUE(leftovers().isEmpty()) << name << ": " << leftovers().join(u' ').toStdString();
    }
}

TEST_F(ReleaseSite, FollowsOneRedirectOnTheReleaseHostsOnly)
{
    const QByteArray body("MZ installer");
    // Sends the location exactly as given, blanks included, so that the tests can try untidy and
    // empty ones.
    const auto redirect = [](const QString &location) {
        FakeResponse answer = FakeResponse::text(302, {});
        answer.headers.append({"Location", location.toUtf8()});
        return answer;
    };
    site.on(QStringLiteral("GET"), QStringLiteral("/moved.exe"), FakeResponse::text(200, body));
    site.on(QStringLiteral("GET"), installerPath, redirect(QStringLiteral("  /moved.exe ")));
    EXPECT_TRUE(download(sha256Of(body)).file) << "one redirect, resolved on the request's host";

    // Now the first target redirects as well, which makes a chain of two.
    site.on(QStringLiteral("GET"), QStringLiteral("/moved.exe"),
            redirect(QStringLiteral("/again.exe")));
    site.on(QStringLiteral("GET"), QStringLiteral("/again.exe"), FakeResponse::text(200, body));
    // The first download has already logged both paths, so the log is cleared for an exact
    // comparison.
    site.clearRequests();
    // The chain ends at /moved.exe. The right bytes wait at /again.exe, so it is the second
    // redirect that fails the download and not the digest.
    EXPECT_FALSE(download(sha256Of(body)).file);
    EXPECT_EQ(site.requestLines(), QStringList({QStringLiteral("GET ") + installerPath,
                                                QStringLiteral("GET /moved.exe")}));

    // This server would give the right bytes too, so a redirect that was followed to it would
    // succeed and be noticed.
    FakeBackend other;
    other.on(QStringLiteral("GET"), QStringLiteral("/setup.exe"), FakeResponse::text(200, body));
    // Another host name, plain HTTP on the release server's own address and port, and a blank
    // location.
    for (const QString &target :
         {QStringLiteral("https://localhost:%1/setup.exe").arg(other.port()),
          QStringLiteral("http://127.0.0.1:%1/setup.exe").arg(site.port()), QStringLiteral(" ")}) {
        site.on(QStringLiteral("GET"), installerPath, redirect(target));
        EXPECT_FALSE(download(sha256Of(body)).file) << target.toStdString();
    }
    // The log shows that the other server was not even contacted, which the failed download alone
    // would not prove.
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace pellacorda
