#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace pellacorda {

class ProviderTree;

// Readies the local data for the account that is signing in: when the database held another
// account's data (or `forceReset` asks for it regardless), that data is wiped and the states that
// show it reload. Returns whether a reset happened. Failures pass on to the caller, who decides
// whether they matter.
QCoro::Task<bool>
prepareLocalDataForAccount(ProviderTree &providers, QString email, bool forceReset = false);

// Reloads the states that show local business data, each that exists, in a fixed order, each
// load finished before the next starts.
QCoro::Task<> reloadAccountStates(ProviderTree &providers);

} // namespace pellacorda
