/*
 * Resolves the program's configurable values when they are asked for: a helper looks up an
 * environment variable and falls back to a constant compiled in here, and the address, key and
 * prefix getters are thin wrappers over it. Nothing read from the environment is cached, so a
 * change to it shows in the next call. The installer signers take another path: their list comes
 * from a build macro and goes through a parser that drops malformed entries.
 */
#include "core/config/app_config.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <string>

namespace pellacorda {
namespace {

constexpr const char *builtInBackendBaseUrl = "https://api.pellacorda.com.br";
constexpr const char *builtInReleasesBaseUrl =
    "https://releases.pellacorda.com.br/desktop-releases";
constexpr const char *builtInWebPortalBaseUrl = "https://app.pellacorda.com.br";
constexpr const char *builtInTermsOfUseUrl =
    "https://docs.google.com/document/d/pellacorda-termos-de-uso/view";
constexpr const char *builtInDiagnosticScramblingKey = "PellacordaSuporteKW1-2024";
static_assert(std::char_traits<char>::length(builtInDiagnosticScramblingKey) == 25);
constexpr const char *builtInLegacyPasswordPrefix = "pdv#2023";
static_assert(std::char_traits<char>::length(builtInLegacyPasswordPrefix) == 8);

#ifndef PELLACORDA_INSTALLER_SIGNERS
#define PELLACORDA_INSTALLER_SIGNERS ""
#endif

QString setting(const char *variable, const char *builtIn)
{
    // A variable that is unset, empty or only white space counts as absent, so an override can
    // replace a setting but not blank it.
    const QString overridden = qEnvironmentVariable(variable).trimmed();
    return overridden.isEmpty() ? QString::fromUtf8(builtIn) : overridden;
}

} // namespace

QString AppConfig::defaultBackendBaseUrl()
{
    return setting("PELLACORDA_BACKEND_URL", builtInBackendBaseUrl);
}

QString AppConfig::releasesBaseUrl()
{
    return setting("PELLACORDA_RELEASES_URL", builtInReleasesBaseUrl);
}

QString AppConfig::updateManifestUrl()
{
    QString base = releasesBaseUrl();
    // A loop, because an override may end in several slashes: "base//" becomes
    // "base/version.json".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/version.json");
}

QString AppConfig::webPortalBaseUrl()
{
    return setting("PELLACORDA_WEB_PORTAL_URL", builtInWebPortalBaseUrl);
}

QString AppConfig::termsOfUseUrl()
{
    return setting("PELLACORDA_TERMS_URL", builtInTermsOfUseUrl);
}

QByteArray AppConfig::diagnosticScramblingKey()
{
    return setting("PELLACORDA_DIAGNOSTIC_KEY", builtInDiagnosticScramblingKey).toUtf8();
}

QByteArray AppConfig::legacyPasswordPrefix()
{
    return setting("PELLACORDA_LEGACY_PASSWORD_PREFIX", builtInLegacyPasswordPrefix).toUtf8();
}

QStringList AppConfig::installerSignerThumbprints()
{
    return signerThumbprintsFrom(QString::fromLatin1(PELLACORDA_INSTALLER_SIGNERS));
}

QStringList AppConfig::signerThumbprintsFrom(const QString &setting)
{
    static const QRegularExpression thumbprint(QStringLiteral("^[0-9a-f]{64}$"));
    QStringList thumbprints;
    for (const QString &entry : setting.split(QRegularExpression(QStringLiteral("[;,]")))) {
        // The clean-up must come before the match, whose pattern accepts neither capitals nor
        // separators: "AB:CD 01" becomes "abcd01".
        QString normalized = entry.trimmed().toLower();
        normalized.remove(u':');
        normalized.remove(u' ');
        // An entry of another length, such as a 40-digit SHA-1 thumbprint or the empty piece
        // between two separators, is skipped without affecting its neighbours. Order and
        // duplicates are kept.
        if (thumbprint.match(normalized).hasMatch())
            thumbprints << normalized;
    }
    return thumbprints;
}

PublicServiceAddresses PublicServiceAddresses::fromEnvironment()
{
    return {
        .postalCode = QUrl(setting("PELLACORDA_VIACEP_URL", "https://viacep.com.br")),
        .localities = QUrl(setting("PELLACORDA_IBGE_URL", "https://servicodados.ibge.gov.br")),
        .companyRegistry = QUrl(setting("PELLACORDA_BRASILAPI_URL", "https://brasilapi.com.br")),
        .companyRegistryFallback =
            QUrl(setting("PELLACORDA_RECEITAWS_URL", "https://receitaws.com.br")),
    };
}

} // namespace pellacorda
