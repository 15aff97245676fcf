#pragma once

#include <QString>

namespace SQLite {
class Database;
}

namespace pellacorda {

// Refuses the account wipe with DatabaseError, naming every kind of work that exists only in
// this database (sales not yet sent, an open cash session...), each with its count. `keptEmail`
// is the normalised e-mail of the account the data is kept for; its own rows do not hold the
// wipe. Runs inside the wipe's transaction, so nothing can be added between the count and the
// deletes.
void refuseWipeWhileWorkIsPending(SQLite::Database &transaction, const QString &keptEmail);

} // namespace pellacorda
