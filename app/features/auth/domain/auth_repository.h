#pragma once

#include "features/auth/domain/local_account.h"
#include "features/auth/domain/user.h"

#include <optional>

namespace pellacorda {

// The local copies of the accounts, so a known account signs in without the internet.
class AuthRepository
{
public:
    virtual ~AuthRepository() = default;

    // The row whose e-mail matches `email` trimmed and in lower case.
    virtual std::optional<LocalAccount> getLocalAccountByEmail(const QString &email) = 0;
    // A GeneralError "Email ou senha incorretos" unless the password matches the local copy.
    virtual User login(const QString &email, const QString &password) = 0;
    // Inserts, or updates by e-mail a synced account; a GeneralError "Este email já está
    // cadastrado" for a pending account whose e-mail exists.
    virtual LocalAccount registerLocalAccount(const LocalAccount &account) = 0;
    virtual void logout() = 0;
};

} // namespace pellacorda
