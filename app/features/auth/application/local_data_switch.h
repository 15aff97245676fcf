#pragma once

#include "core/domain/account_scope.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace pellacorda {

class ProviderTree;

// The database's part of readying the local data for `account`: when it held another shop's data
// (any data with `forceReset`), that data is wiped. Returns whether a wipe happened; a
// DatabaseError says the other shop's data could not be put aside. Without a database nothing
// changes.
bool switchLocalDataToAccount(ProviderTree &providers,
                              const AccountScope &account,
                              bool forceReset = false);

// Readies the local data for the account signing in through the shell's sign-in hooks, else
// (the accounts alone) through the database only. Returns whether a wipe happened.
QCoro::Task<bool> prepareLocalDataForSignIn(ProviderTree &providers,
                                            const AccountScope &account,
                                            bool forceReset = false);

// Refuses, with the wipe's own DatabaseError and without changing anything, when the local data
// could not be put aside for a new account of `email`.
void refuseUnlessLocalDataCanBeReset(ProviderTree &providers, const QString &email);

} // namespace pellacorda
