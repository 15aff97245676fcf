#pragma once

#include "features/updater/domain/installer_launcher.h"

#include <memory>

namespace pellacorda {

// The system's way to start a signed installer: Windows only. Elsewhere none, and the program
// offers no update there.
std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher();

} // namespace pellacorda
