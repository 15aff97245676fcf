#pragma once

#include "core/domain/account_scope.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

class ProviderTree;

// Readies the local data for the account that is signing in: when the database held another
// shop's data, that data is wiped, that shop's cloud session ends, the cart empties and the states
// that show the data reload. `forceReset` wipes whatever
// account the data belonged to, as a newly registered account starts from an empty store. Returns
// whether a wipe happened. Failures pass on to the caller, who decides whether they matter; a
// DatabaseError says the other shop's data could not be put aside.
QCoro::Task<bool>
prepareLocalDataForAccount(ProviderTree &providers, AccountScope account, bool forceReset = false);

// Reloads the states that show local business data, each that exists, in a fixed order, each
// load finished before the next starts.
QCoro::Task<> reloadAccountStates(ProviderTree &providers);

// Reloads the sales history for the account just signed in or registered, once it is bound to
// the operator session. A refusal or failure is logged and leaves the history as it was.
QCoro::Task<> reloadSalesHistory(ProviderTree &providers);

} // namespace pellacorda
