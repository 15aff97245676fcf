/*
 * Supplies two build-time values, the portal address and the diagnostic key, through a shared
 * helper that prefers an environment variable over the compiled-in constant.
 */
#include "core/config/build_settings.h"

#include <QtGlobal>

#include <string>

namespace pellacorda::BuildSettings {
namespace {

constexpr const char *builtInWebPortalBaseUrl = "https://app.pellacorda.com.br";
constexpr const char *builtInDiagnosticScramblingKey = "PellacordaSuporteKW1-2024";
static_assert(std::char_traits<char>::length(builtInDiagnosticScramblingKey) == 25);

QString setting(const char *variable, const char *builtIn)
{
    // Trimming first makes a variable holding only blanks fall back like an unset one.
    const QString overridden = qEnvironmentVariable(variable).trimmed();
    return overridden.isEmpty() ? QString::fromUtf8(builtIn) : overridden;
}

} // namespace

QString webPortalBaseUrl()
{
    return setting("PELLACORDA_WEB_PORTAL_URL", builtInWebPortalBaseUrl);
}

QByteArray diagnosticScramblingKey()
{
    return setting("PELLACORDA_DIAGNOSTIC_KEY", builtInDiagnosticScramblingKey).toUtf8();
}

} // namespace pellacorda::BuildSettings
