#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace pellacorda {

// A verified installer inside a fresh folder that only this user may open. The folder and the
// file go with the last copy of this object, unless the installer was started and still needs
// its file.
class DownloadedInstaller
{
public:
    DownloadedInstaller(std::shared_ptr<QTemporaryDir> folder, QString filePath);

    const QString &filePath() const { return m_filePath; }
    bool exists() const;
    // Leaves the folder in place when the program ends.
    void keepAfterExit();

private:
    std::shared_ptr<QTemporaryDir> m_folder;
    QString m_filePath;
};

} // namespace pellacorda
