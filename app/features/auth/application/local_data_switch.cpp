/*
 * Hands the readying of local data to whatever the provider tree holds: the sign-in hooks first,
 * otherwise the database directly.
 */
#include "features/auth/application/local_data_switch.h"

#include "core/storage/database_service.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/sign_in_hooks.h"

namespace pellacorda {

bool switchLocalDataToAccount(ProviderTree &providers, const AccountScope &account, bool forceReset)
{
    DatabaseService *database = providers.find<DatabaseService>();
    // False means either that no database is registered or that nothing was wiped; the two look
    // the same to the caller.
    return database && database->prepareForAccount(account, forceReset);
}

QCoro::Task<bool>
prepareLocalDataForSignIn(ProviderTree &providers, const AccountScope &account, bool forceReset)
{
    // When hooks exist the database is not touched here, so their implementation carries the whole
    // switch, wipe included.
    if (auto *hooks = providers.find<SignInHooks>())
        co_return co_await hooks->prepareLocalData(account, forceReset);
    co_return switchLocalDataToAccount(providers, account, forceReset);
}

void refuseUnlessLocalDataCanBeReset(ProviderTree &providers, const QString &email)
{
    if (DatabaseService *database = providers.find<DatabaseService>())
        database->refuseResetWhileWorkIsPending(email);
}

} // namespace pellacorda
