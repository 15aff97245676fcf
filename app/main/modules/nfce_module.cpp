/*
 * Passes payment-method ids as a callback, so each call reads what the sync holds then.
 */
#include "main/modules/nfce_module.h"

#include "main/app_services.h"

namespace pellacorda {

NfceModule::NfceModule(AppServices &services)
    : records(services.database)
    , remote(services.httpClient, [&services] { return services.sync.remote.paymentMethodIds(); })
{
}

} // namespace pellacorda
