#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace pellacorda::fixtures {

// Preference files for one test. Qt shares a file's contents within a process, so every file gets
// a name of its own, and a file written here reads as another run of the program left it.
class PreferenceFiles
{
public:
    // A path where no file is yet.
    QString newPath();
    // A file holding `iniText`.
    QString fileWith(const QByteArray &iniText);
    // A path whose folder cannot be created, so every write to it fails.
    QString unwritablePath();
    // A copy of `path`, read afresh.
    QString copyOf(const QString &path);

private:
    QTemporaryDir m_folder;
    int m_count = 0;
};

} // namespace pellacorda::fixtures
