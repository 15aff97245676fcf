#pragma once

// A wine prefix of a test's own, in which cross-compiled Windows programs run.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pellacorda::fixtures {

struct WineRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

class WinePrefix
{
public:
    // `wine` and `wineserver` are the programs; the prefix is made inside `folder`.
    WinePrefix(QString wine, QString wineserver, QString folder);
    // Ends the prefix's wine server and every process it still runs.
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // Variables every program of the prefix gets; set them before booting.
    void setVariable(const QString &name, const QString &value);

    // Creates the prefix (a second time afresh when the first boot was cut short) inside a
    // test: skips the test on a machine where wine cannot run Windows programs at all, fails it
    // when the boot fails. Callers go on only when
    // `!::testing::Test::HasFatalFailure() && !::testing::Test::IsSkipped()`.
    void bootForTest();

    WineRun run(const QStringList &arguments, int timeoutMilliseconds) const;

    // The Windows form of a path of this computer ("Z:\\tmp\\...").
    static QString windowsPath(const QString &path);

private:
    enum class Boot { ready, failed, cannotRunWindowsPrograms };
    // `report` gets what wine said when the prefix is not ready.
    Boot boot(QString &report);
    QProcessEnvironment environment(const QString &prefix) const;

    QString m_wine;
    QString m_wineserver;
    QString m_folder;
    QString m_prefix;
    QProcessEnvironment m_variables;
};

} // namespace pellacorda::fixtures
