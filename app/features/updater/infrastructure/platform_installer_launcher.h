#pragma once

#include "features/updater/domain/installer_launcher.h"

#include <memory>

namespace pellacorda {

// The system's way to start a signed installer: on Windows, when the build names the signers it
// trusts. Otherwise none, and the program offers no update.
std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher();

} // namespace pellacorda
