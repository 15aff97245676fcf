#include "core/config/app_config.h"

#include <QtGlobal>

namespace pellacorda::AppConfig {
namespace {

constexpr const char *builtInBackendBaseUrl = "https://api.pellacorda.com.br";
constexpr const char *builtInReleasesBaseUrl =
    "https://releases.pellacorda.com.br/desktop-releases";

QString setting(const char *variable, const char *builtIn)
{
    const QString overridden = qEnvironmentVariable(variable).trimmed();
    return overridden.isEmpty() ? QString::fromLatin1(builtIn) : overridden;
}

} // namespace

QString defaultBackendBaseUrl()
{
    return setting("PELLACORDA_BACKEND_URL", builtInBackendBaseUrl);
}

QString releasesBaseUrl()
{
    return setting("PELLACORDA_RELEASES_URL", builtInReleasesBaseUrl);
}

QString updateManifestUrl()
{
    QString base = releasesBaseUrl();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/version.json");
}

} // namespace pellacorda::AppConfig
