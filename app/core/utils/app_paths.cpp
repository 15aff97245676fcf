/*
 * Finds the per-user folders, reading the environment at each call, so a changed variable counts
 * from the next call on.
 */
#include "core/utils/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace pellacorda::AppPaths {

QString applicationDataFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return appData;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString programDataFolder()
{
    const QString folder = QDir(applicationDataFolder()).filePath(QStringLiteral("Pellacorda"));
    // `mkpath` creates missing parents too and leaves an existing folder as it is, so this can run
    // at every call.
    QDir().mkpath(folder);
    return folder;
}

QString documentsFolder()
{
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (!profile.isEmpty())
        return QDir(profile).filePath(QStringLiteral("Documents"));
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace pellacorda::AppPaths
