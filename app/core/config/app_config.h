#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pellacorda {

// Addresses of the outside services and the other values fixed when the program is built. Each is
// a setting of the build that the environment variable named beside it overrides, so tests, support
// and users can point the program elsewhere.
namespace AppConfig {

// PELLACORDA_BACKEND_URL, else the maker's backend (HTTPS).
QString defaultBackendBaseUrl();
// PELLACORDA_RELEASES_URL, else the release site's ".../desktop-releases".
QString releasesBaseUrl();
// The releases address without trailing "/" plus "/version.json".
QString updateManifestUrl();
// PELLACORDA_WEB_PORTAL_URL, else the web portal's HTTPS address.
QString webPortalBaseUrl();
// PELLACORDA_TERMS_URL, else the terms-of-use document that registration asks to accept.
QString termsOfUseUrl();
// PELLACORDA_DIAGNOSTIC_KEY, else the 25 characters support's decoding tool uses. It only keeps
// diagnostic payloads from being read at a glance; it protects nothing and is no secret.
QByteArray diagnosticScramblingKey();
// PELLACORDA_LEGACY_PASSWORD_PREFIX, else the 8 characters earlier versions put in front of a
// password before storing it in Base64. Only needed to accept those stored rows.
QByteArray legacyPasswordPrefix();
// The build setting PELLACORDA_INSTALLER_SIGNERS: SHA-256 thumbprints of the certificates that may
// sign the program's installers, lower-case hexadecimal, separated by ";" or ",". No environment
// variable overrides it: it decides which downloaded code may run. Entries that are not 64
// hexadecimal digits count as none, so the placeholder of a build without the maker's
// certificate lets no installer run.
QStringList installerSignerThumbprints();
// The thumbprints a signer setting names: each entry trimmed, lower-cased, without ":" or blanks.
QStringList signerThumbprintsFrom(const QString &setting);

} // namespace AppConfig

// Base addresses of the public Brazilian services the customer and company forms consult:
//   PELLACORDA_VIACEP_URL      postal codes (ViaCEP)
//   PELLACORDA_IBGE_URL        municipalities of a state (IBGE localities)
//   PELLACORDA_BRASILAPI_URL   company registry by CNPJ (BrasilAPI)
//   PELLACORDA_RECEITAWS_URL   company registry by CNPJ, the fallback (ReceitaWS)
struct PublicServiceAddresses
{
    QUrl postalCode;
    QUrl localities;
    QUrl companyRegistry;
    QUrl companyRegistryFallback;

    // The built-in addresses with the environment's overrides applied.
    static PublicServiceAddresses fromEnvironment();
};

} // namespace pellacorda
