#pragma once

#include "features/updater/domain/installer_launcher.h"

#include <string>
#include <vector>

namespace pellacorda {

// Starts an installer only when Windows trusts its signature and the signer is one of the
// program's known signers.
class WindowsInstallerLauncher : public InstallerLauncher
{
public:
    // SHA-256 thumbprints of the signer certificates, lower-case hexadecimal.
    explicit WindowsInstallerLauncher(const QStringList &trustedSigners);

    void verify(const QString &filePath) override;
    void start(const QString &filePath, const QStringList &arguments) override;

private:
    std::vector<std::string> m_trustedSigners;
};

} // namespace pellacorda
