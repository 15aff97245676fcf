#include "features/updater/infrastructure/platform_installer_launcher.h"

#ifdef _WIN32
#include "core/config/app_config.h"
#include "features/updater/infrastructure/win32/windows_installer_launcher.h"
#endif

namespace pellacorda {

std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher()
{
#ifdef _WIN32
    return std::make_unique<WindowsInstallerLauncher>(AppConfig::installerSignerThumbprints());
#else
    return nullptr;
#endif
}

} // namespace pellacorda
