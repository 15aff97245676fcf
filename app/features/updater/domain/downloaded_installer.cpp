/*
 * Copies share the temporary folder, which is deleted with the last of them unless keepAfterExit()
 * was called; exists() asks the disk each time.
 */
#include "features/updater/domain/downloaded_installer.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace pellacorda {

DownloadedInstaller::DownloadedInstaller(std::shared_ptr<QTemporaryDir> folder, QString filePath)
    : m_folder(std::move(folder)), m_filePath(std::move(filePath))
{
}

bool DownloadedInstaller::exists() const
{
    return QFileInfo(m_filePath).isFile();
}

void DownloadedInstaller::keepAfterExit()
{
    m_folder->setAutoRemove(false);
}

} // namespace pellacorda
