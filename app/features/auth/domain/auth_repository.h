#pragma once

#include "features/auth/domain/local_account.h"
#include "features/auth/domain/user.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <vector>

namespace pellacorda {

// The local copy of the accounts, so a known account signs in without the internet.
class AuthRepository
{
public:
    virtual ~AuthRepository() = default;

    // The account whose e-mail equals `email` trimmed and in lower case.
    virtual std::optional<LocalAccount> getLocalAccountByEmail(const QString &email) = 0;
    // The account whose local id or backend user id is `userId`.
    virtual std::optional<LocalAccount> getLocalAccountByUserId(const QString &userId) = 0;
    // Signs in against the local copy; GeneralError "Email ou senha incorretos" when the e-mail is
    // unknown or the password does not match.
    virtual QCoro::Task<User> login(QString email, QString password) = 0;
    // Inserts the account or, when its e-mail exists and the account is synced, updates that row;
    // GeneralError "Este email já está cadastrado" for a pending account whose e-mail exists.
    virtual LocalAccount registerLocalAccount(const LocalAccount &account) = 0;
    // Accounts still waiting for upload, oldest first.
    virtual std::vector<LocalAccount> getPendingSyncAccounts() = 0;
    // The password to send with a pending account's upload; empty when none is kept.
    virtual QCoro::Task<QString> pendingUploadPassword(LocalAccount account) = 0;
    // Marks the account uploaded and drops the password kept for the upload.
    virtual void markAccountSynced(const QString &localId, const QString &remoteUserId) = 0;
    // Deletes the local copy of the salesperson with this id (access type 2), so it can no longer
    // sign in here; other accounts are never touched.
    virtual void deleteSalespersonAccount(const QString &id) = 0;
    virtual void logout() = 0;
};

} // namespace pellacorda
