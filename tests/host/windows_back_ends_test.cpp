#include "support/private_cups_server.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda::host {
namespace {

struct WineRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

WineRun runUnderWine(const QStringList &arguments,
                     const QProcessEnvironment &environment,
                     int timeoutMilliseconds)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PELLACORDA_TEST_WINE), arguments);
    WineRun run;
    run.finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMilliseconds);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

QProcessEnvironment wineEnvironment(const QString &prefix, const QString &queue)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No browser or .NET engine to install, no menu entries, no window on any display.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"),
                       QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("PELLACORDA_TEST_PRINTER"), queue);
    return environment;
}

WineRun bootPrefix(const QProcessEnvironment &environment)
{
    return runUnderWine({QStringLiteral("wineboot"), QStringLiteral("-i")}, environment, 240000);
}

// When wine cannot start even its own boot program, what its loader says about the dlls it
// tried, for the report.
QString loaderDiagnostics(const QString &prefix, const QString &queue)
{
    QProcessEnvironment environment = wineEnvironment(prefix, queue);
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("err+all,warn+module,+loaddll"));
    const QStringList lines = bootPrefix(environment).output.split(QLatin1Char('\n'));
    return lines.mid(qMax(0, lines.size() - 40)).join(QLatin1Char('\n'));
}

// The Windows spooler and data-protection code, cross-compiled, runs under wine in a wine prefix
// of the test's own. Wine hands the spooler's RAW jobs to CUPS, here a private scheduler whose
// queue leads to the test's capture server, so the bytes that Windows code writes are compared
// where a network receipt printer would get them.
TEST(WindowsBackEndsTest, PassUnderWineAgainstARealSpooler)
{
    QTemporaryDir folder;
    fixtures::RawCaptureServer printer;
    fixtures::PrivateCupsServer cups(folder.filePath(QStringLiteral("cups")));
    const QString queue = QStringLiteral("Recibo_Wine");
    const QString failure = cups.start(queue, printer.port());
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // A prefix whose first boot was cut short is not reused: the second try starts afresh.
    QString prefix;
    WineRun boot;
    for (const QString &name : {QStringLiteral("wine"), QStringLiteral("wine-again")}) {
        prefix = folder.filePath(name);
        boot = bootPrefix(wineEnvironment(prefix, queue));
        if (boot.finished && boot.exitCode == 0)
            break;
    }
    ASSERT_TRUE(boot.finished) << "wineboot did not finish: " << boot.output.toStdString();
    // Exit code 53 is wine's loader failing before any Windows program runs: this machine cannot
    // run Windows code at all, which says nothing of ours.
    if (boot.exitCode == 53)
        GTEST_SKIP() << "wine cannot start Windows programs on this machine:\n"
                     << boot.output.toStdString() << "\n"
                     << loaderDiagnostics(folder.filePath(QStringLiteral("wine-diagnostics")), queue)
                            .toStdString();
    ASSERT_EQ(boot.exitCode, 0) << boot.output.toStdString();
    const QProcessEnvironment environment = wineEnvironment(prefix, queue);

    const WineRun suite =
        runUnderWine({QStringLiteral(PELLACORDA_TEST_WIN32_SUITE)}, environment, 180000);
    // Ends the wine server of this prefix and every process it still runs.
    QProcess stop;
    stop.setProcessEnvironment(environment);
    stop.start(QStringLiteral(PELLACORDA_TEST_WINESERVER), {QStringLiteral("-k")});
    stop.waitForFinished(30000);

    ASSERT_TRUE(suite.finished) << "the Windows suite did not finish: "
                                << suite.output.toStdString();
    EXPECT_EQ(suite.exitCode, 0) << suite.output.toStdString();
    ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog().toStdString();
    const QByteArray expected = QByteArray::fromHex("1B401B74021D50CBCB1D4C2C011D5700021B4A0A"
                                                    "50C66F20646520717565696A6F20870A"
                                                    "1B21001D21001B61000A1D50CBCB1B4A781D564200");
    EXPECT_EQ(printer.jobs().first().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(printer.jobs().size(), 1) << "the failing jobs printed nothing";
}

} // namespace
} // namespace pellacorda::host
