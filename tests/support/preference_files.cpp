/*
 * Hands out file paths inside one temporary folder; newPath() supplies the name for each of the
 * other methods, and a failed write or copy ends the whole test program through qFatal.
 */
#include "support/preference_files.h"

#include <QDir>
#include <QFile>

namespace pellacorda::fixtures {

QString PreferenceFiles::newPath()
{
    // The count rises before it is used, so the first path ends in preferences_1.ini and no name
    // comes back twice.
    return m_folder.filePath(QStringLiteral("preferences_%1.ini").arg(++m_count));
}

QString PreferenceFiles::fileWith(const QByteArray &iniText)
{
    const QString path = newPath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(iniText) != iniText.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString PreferenceFiles::unwritablePath()
{
    // A file stands where the folder should be.
    const QString blocker = fileWith(QByteArray());
    // The blocker is a regular file, so no folder can be made at its path to hold this one.
    return QDir(blocker).filePath(QStringLiteral("preferences.ini"));
}

QString PreferenceFiles::copyOf(const QString &path)
{
    const QString copy = newPath();
    if (!QFile::copy(path, copy))
        qFatal("cannot copy %s", qPrintable(path));
    return copy;
}

} // namespace pellacorda::fixtures
