#pragma once

// The project's own C++ files, read by the tests that check the code itself.
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda::fixtures {

struct SourceFile
{
    QString path; // from the root it was looked for under
    QString text;
};

// Every header and source file in `folders` of `root` (the root itself by default), searched
// through their subfolders.
inline QList<SourceFile> sourceFilesUnder(const QString &root,
                                          const QStringList &folders = {QString()})
{
    QList<SourceFile> files;
    for (const QString &folder : folders) {
        QDirIterator found(folder.isEmpty() ? root : root + QLatin1Char('/') + folder,
                           {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext()) {
            QFile file(found.next());
            if (!file.open(QIODevice::ReadOnly))
                ADD_FAILURE() << "unreadable: " << file.fileName().toStdString();
            files.append({file.fileName().mid(root.size() + 1), QString::fromUtf8(file.readAll())});
        }
    }
    return files;
}

} // namespace pellacorda::fixtures
