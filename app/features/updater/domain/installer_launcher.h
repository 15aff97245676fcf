#pragma once

#include <QString>
#include <QStringList>

namespace pellacorda {

// Starts a downloaded installer, and only one its maker signed. Windows has the one
// implementation; elsewhere the program never runs what it downloads.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;

    // Throws InstallerRefused when the file carries no valid signature of a known signer.
    virtual void verify(const QString &filePath) = 0;
    // Checks the signature again and starts the file detached with `arguments`. Throws
    // InstallerRefused, or InstallerStartFailed when the check passed and the start did not.
    virtual void start(const QString &filePath, const QStringList &arguments) = 0;
};

} // namespace pellacorda
