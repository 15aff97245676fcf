/*
 * Builds a throwaway certificate authority and signed, altered and unsigned copies of a probe
 * program with openssl and osslsigncode, then has a Windows test program check them under wine.
 * The preparation steps hand back an empty string on success and a failure text otherwise, so the
 * first failing tool ends the test with its own output. The files reach the Windows side through
 * one folder, whose path travels in an environment variable. Both wine runs share one prefix, and
 * their order matters.
 */
#include "support/wine_prefix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Runs a tool of this computer; its output when it fails.
QString runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that cannot start, runs past 60 seconds, crashes or exits with a non-zero code falls
    // through to the failure text below.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return {};
    // The text starts with the command line, so it is not empty even when the tool printed
    // nothing; callers take an empty string as success.
    return program + QLatin1Char(' ') + arguments.join(u' ') + QLatin1Char('\n') +
           QString::fromUtf8(process.readAll());
}

// A test authority, two code-signing certificates it issued, and copies of the probe program:
// signed by the first (the one the program trusts), signed and then changed by one byte,
// unsigned, and signed by the second.
class SignedProbes
{
public:
    explicit SignedProbes(const QString &folder) : m_folder(folder) {}

    QString make()
    {
        const QString openssl = QStringLiteral(PELLACORDA_TEST_OPENSSL);
        QFile extensions(path("signer.cnf"));
        if (!extensions.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the certificate settings");
        extensions.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=codeSigning\n");
        extensions.close();
        QString failure = runTool(
            openssl,
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "30", "-subj", "/CN=Pellacorda Test Authority", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
            m_folder);
        // Once failure holds a text, the remaining tools are skipped, so the first error is the
        // one returned. Within a pass the order is fixed: key and request, certificate issued by
        // the authority, then the signature that needs key and certificate.
        for (const char *signer : {"pinned", "unpinned"}) {
            const QString name = QString::fromLatin1(signer);
            if (failure.isEmpty())
                failure =
                    runTool(openssl,
                            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                             "-out", name + ".csr", "-subj", "/CN=Pellacorda Test Signer " + name},
                            m_folder);
            if (failure.isEmpty())
                failure = runTool(openssl,
                                  {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey",
                                   "ca.key", "-CAcreateserial", "-days", "30", "-extfile",
                                   "signer.cnf", "-out", name + ".pem"},
                                  m_folder);
            if (failure.isEmpty())
                failure = sign(name);
        }
        // The Windows suite hands these bytes to the certificate store as an encoded certificate,
        // which has to be DER rather than PEM.
        if (failure.isEmpty())
            failure = runTool(openssl,
                              {"x509", "-in", "ca.pem", "-outform", "DER", "-out", "authority.der"},
                              m_folder);
        if (!failure.isEmpty())
            return failure;
        // QFile::copy does not overwrite, so make() needs a folder without these files. The
        // tampered copy starts from the signed one, which the loop above has to produce first.
        if (!QFile::copy(QStringLiteral(PELLACORDA_TEST_INSTALLER_PROBE), path("unsigned.exe")) ||
            !QFile::copy(path("signed_pinned.exe"), path("tampered.exe")))
            return QStringLiteral("cannot copy the probe");
        // One byte of the program's code, inside what the signature covers.
        QFile tampered(path("tampered.exe"));
        if (!tampered.open(QIODevice::ReadWrite))
            return QStringLiteral("cannot open the copy to change");
        QByteArray bytes = tampered.readAll();
        // Flipping the lowest bit keeps the length: in a file of 300000 bytes the byte at index
        // 100000 changes, say from 0x40 to 0x41.
        bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x01);
        // readAll() left the position at the end; without going back, the write would append a
        // second copy instead of replacing the first.
        tampered.seek(0);
        tampered.write(bytes);
        tampered.close();
        return writePinnedThumbprint();
    }

private:
    QString path(const char *name) const { return QDir(m_folder).filePath(QLatin1String(name)); }

    QString sign(const QString &signer)
    {
        return runTool(QStringLiteral(PELLACORDA_TEST_OSSLSIGNCODE),
                       {"sign", "-certs", signer + ".pem", "-key", signer + ".key", "-n",
                        "Pellacorda Setup", "-h", "sha256", "-in",
                        QStringLiteral(PELLACORDA_TEST_INSTALLER_PROBE), "-out",
                        "signed_" + signer + ".exe"},
                       m_folder);
    }

    QString writePinnedThumbprint()
    {
        const QList<QSslCertificate> pinned = QSslCertificate::fromPath(path("pinned.pem"));
        QFile thumbprint(path("pinned.sha256"));
        if (pinned.isEmpty() || !thumbprint.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot read the pinned certificate");
        // The 32 digest bytes become 64 hex digits; the newline after them lies outside what the
        // Windows suite reads as the thumbprint.
        thumbprint.write(pinned.first().digest(QCryptographicHash::Sha256).toHex() + '\n');
        return {};
    }

    QString m_folder;
};

// The Windows start of installers, cross-compiled, runs under wine in a prefix of the test's own
// that trusts the test authority; the files it checks and starts are signed here with
// osslsigncode.
TEST(SignedInstallerWineTest, StartsOnlyTheInstallerOfTheTrustedSigner)
{
    QTemporaryDir folder;
    const QString installers = folder.filePath(QStringLiteral("installers"));
    ASSERT_TRUE(QDir().mkpath(installers));
    const QString failure = SignedProbes(installers).make();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    fixtures::WinePrefix wine(QStringLiteral(PELLACORDA_TEST_WINE),
                              QStringLiteral(PELLACORDA_TEST_WINESERVER), folder.path());
    wine.setVariable(QStringLiteral("PELLACORDA_TEST_INSTALLERS"),
                     fixtures::WinePrefix::windowsPath(installers));
    wine.bootForTest();
    // A fatal assertion inside bootForTest() leaves only that function, so its failure, or a skip,
    // has to be picked up here.
    if (HasFatalFailure() || IsSkipped())
        return;

    // Before the authority is trusted, then with it trusted: two processes.
    for (const auto &[filter, count] :
         {std::pair{"UntrustedAuthorityTest.*", 1}, std::pair{"SignedInstallerTest.*", 3}}) {
        // SignedInstallerTest adds the authority to the prefix's root store, where it outlives the
        // process, so UntrustedAuthorityTest would fail if it ran second.
        const fixtures::WineRun suite =
            wine.run({QStringLiteral(PELLACORDA_TEST_WIN32_UPDATER_SUITE),
                      QStringLiteral("--gtest_filter=") + QLatin1String(filter)},
                     180000);
        ASSERT_TRUE(suite.finished) << suite.output.toStdString();
        EXPECT_EQ(suite.exitCode, 0) << suite.output.toStdString();
        // googletest can also exit with 0 when a filter matches no test; the count, 3 for
        // SignedInstallerTest, shows that the tests really ran.
        EXPECT_TRUE(suite.output.contains(QStringLiteral("[  PASSED  ] %1 test").arg(count)))
            << suite.output.toStdString();
    }
}

} // namespace
} // namespace pellacorda
