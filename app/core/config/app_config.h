#pragma once

#include <QString>

namespace pellacorda {

// Addresses of the outside services. Each is a setting of the build that an environment variable
// overrides, so tests and users can point the program elsewhere.
namespace AppConfig {

// PELLACORDA_BACKEND_URL, else the maker's backend (HTTPS).
QString defaultBackendBaseUrl();
// PELLACORDA_RELEASES_URL, else the release site's ".../desktop-releases".
QString releasesBaseUrl();
// The releases address without trailing "/" plus "/version.json".
QString updateManifestUrl();

} // namespace AppConfig
} // namespace pellacorda
