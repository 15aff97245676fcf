#include "features/updater/infrastructure/platform_installer_launcher.h"

#ifdef _WIN32
#include "core/config/app_config.h"
#include "features/updater/infrastructure/win32/windows_installer_launcher.h"
#endif

namespace pellacorda {

std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher()
{
#ifdef _WIN32
    // A build that knows no signer could start no installer: it offers none, so a mandatory
    // update cannot hold the program behind a dialog that always fails.
    const QStringList signers = AppConfig::installerSignerThumbprints();
    if (signers.isEmpty())
        return nullptr;
    return std::make_unique<WindowsInstallerLauncher>(signers);
#else
    return nullptr;
#endif
}

} // namespace pellacorda
