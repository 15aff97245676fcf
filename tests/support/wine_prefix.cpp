/*
 * Runs Windows programs through wine in a prefix under the given folder. Booting picks the prefix
 * that later runs and the final shutdown use, so it has to come before the first run. Each process
 * gets an environment built afresh, and its outcome comes back as a finished flag, an exit code
 * and the combined output.
 */
#include "support/wine_prefix.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellacorda::fixtures {
namespace {

// Exit code of wine's loader failing before any Windows program runs: this machine cannot run
// Windows code at all, which says nothing of ours.
constexpr int loaderFailure = 53;

// Blocks until the program ends or its time is up, allowing ten seconds to start. One that
// overruns is killed and given five more seconds to go, so the exit code means nothing unless the
// run is marked finished.
WineRun runProgram(const QString &program,
                   const QStringList &arguments,
                   const QProcessEnvironment &environment,
                   int timeoutMilliseconds)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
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

} // namespace

WinePrefix::WinePrefix(QString wine, QString wineserver, QString folder)
    : m_wine(std::move(wine)), m_wineserver(std::move(wineserver)), m_folder(std::move(folder))
{
}

// Ends what still runs in the prefix; if no boot was tried there is none to stop.
WinePrefix::~WinePrefix()
{
    if (!m_prefix.isEmpty())
        runProgram(m_wineserver, {QStringLiteral("-k")}, environment(m_prefix), 30000);
}

void WinePrefix::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name, value);
}

QProcessEnvironment WinePrefix::environment(const QString &prefix) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted before the fixed settings, which therefore win over a test variable of the same
    // name.
    environment.insert(m_variables);
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No browser or .NET engine to install, no menu entries, no window on any display.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"),
                       QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

WinePrefix::Boot WinePrefix::boot(QString &report)
{
    const QStringList wineboot = {QStringLiteral("wineboot"), QStringLiteral("-i")};
    WineRun run;
    // A failed boot gets one more try in another folder, away from the first one's leftovers; the
    // last try alone decides the result below.
    for (const QString &name : {QStringLiteral("wine"), QStringLiteral("wine-again")}) {
        m_prefix = QDir(m_folder).filePath(name);
        run = runProgram(m_wine, wineboot, environment(m_prefix), 240000);
        if (run.finished && run.exitCode == 0)
            return Boot::ready;
    }
    report = run.output;
    if (!run.finished || run.exitCode != loaderFailure)
        return Boot::failed;
    // What the loader says about the dlls it tried, for the report.
    QProcessEnvironment verbose = environment(QDir(m_folder).filePath(QStringLiteral("diagnose")));
    verbose.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("err+all,warn+module,+loaddll"));
    const QStringList lines =
        runProgram(m_wine, wineboot, verbose, 240000).output.split(QLatin1Char('\n'));
    // Keeps the last 40 lines: of 100 the first 60 go, of 25 none do.
    report += QLatin1Char('\n') + lines.mid(qMax(0, lines.size() - 40)).join(QLatin1Char('\n'));
    return Boot::cannotRunWindowsPrograms;
}

void WinePrefix::bootForTest()
{
    QString report;
    const Boot result = boot(report);
    // Skipping returns from this function only; a test body calling it has to check for the skip
    // itself.
    if (result == Boot::cannotRunWindowsPrograms)
        GTEST_SKIP() << "wine cannot start Windows programs on this machine:\n"
                     << report.toStdString();
    ASSERT_EQ(result, Boot::ready) << report.toStdString();
}

WineRun WinePrefix::run(const QStringList &arguments, int timeoutMilliseconds) const
{
    return runProgram(m_wine, arguments, environment(m_prefix), timeoutMilliseconds);
}

QString WinePrefix::windowsPath(const QString &path)
{
    // Wine maps Z: to the root folder by default, so /tmp/a becomes Z:\tmp\a; a relative path is
    // first resolved against the current folder.
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QDir(path).absolutePath())
                                      .replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace pellacorda::fixtures
