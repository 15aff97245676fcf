#pragma once

#include <QUrl>

namespace pellacorda {

// Base addresses of the public Brazilian services the customer and company forms consult. Each is
// a build setting that an environment variable overrides, so tests and users can point it at
// another server:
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
