/*
 * Builds the set of public service addresses, taking each from its environment variable or else
 * from a built-in URL.
 */
#include "core/config/public_service_addresses.h"

#include <QtGlobal>

namespace pellacorda {
namespace {

QUrl addressOf(const char *variable, const char *builtIn)
{
    // The variable is read again on each call; blanks around it are dropped so they cannot end up
    // in the URL.
    const QString configured = qEnvironmentVariable(variable).trimmed();
    return QUrl(configured.isEmpty() ? QString::fromLatin1(builtIn) : configured);
}

} // namespace

PublicServiceAddresses PublicServiceAddresses::fromEnvironment()
{
    return {
        .postalCode = addressOf("PELLACORDA_VIACEP_URL", "https://viacep.com.br"),
        .localities = addressOf("PELLACORDA_IBGE_URL", "https://servicodados.ibge.gov.br"),
        .companyRegistry = addressOf("PELLACORDA_BRASILAPI_URL", "https://brasilapi.com.br"),
        .companyRegistryFallback =
            addressOf("PELLACORDA_RECEITAWS_URL", "https://receitaws.com.br"),
    };
}

} // namespace pellacorda
