#pragma once

// A synced local account copy, as a backend sign-in leaves it, with a verifier of `password`.
#include "features/auth/domain/local_account.h"
#include "features/auth/infrastructure/password_verifier.h"

namespace pellacorda::fixtures {

inline LocalAccount syncedLocalAccount(const QString &id,
                                       const QString &name,
                                       const QString &email,
                                       const QString &password,
                                       int accessType = 1)
{
    LocalAccount copy;
    copy.id = id;
    copy.name = name;
    copy.email = email;
    copy.phone = QStringLiteral("11999990000");
    copy.passwordHash = PasswordVerifier::hash(password);
    copy.status = AccountSyncStatus::synced;
    copy.createdAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    copy.accessType = accessType;
    return copy;
}

} // namespace pellacorda::fixtures
