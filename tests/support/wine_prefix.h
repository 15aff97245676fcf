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

    // Variables every program of the prefix gets; set them before `boot`.
    void setVariable(const QString &name, const QString &value);

    enum class Boot { ready, failed, cannotRunWindowsPrograms };
    // Creates the prefix (a second time afresh when the first boot was cut short). `report` gets
    // what wine said when it is not ready.
    Boot boot(QString &report);

    WineRun run(const QStringList &arguments, int timeoutMilliseconds) const;

    // The Windows form of a path of this computer ("Z:\\tmp\\...").
    static QString windowsPath(const QString &path);

private:
    QProcessEnvironment environment(const QString &prefix) const;

    QString m_wine;
    QString m_wineserver;
    QString m_folder;
    QString m_prefix;
    QProcessEnvironment m_variables;
};

} // namespace pellacorda::fixtures
