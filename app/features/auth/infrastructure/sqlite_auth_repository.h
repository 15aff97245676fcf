#pragma once

#include "features/auth/domain/auth_repository.h"

namespace pellacorda {

class DatabaseService;

// The accounts of `local_account`. Passwords are kept only as salted one-way verifiers.
class SqliteAuthRepository : public AuthRepository
{
public:
    explicit SqliteAuthRepository(DatabaseService &database);

    // An Argon2id verifier with a fresh salt, in the standard "$argon2id$..." text.
    static QString hashPassword(const QString &password);
    static bool verifyPassword(const QString &verifier, const QString &password);

    std::optional<LocalAccount> getLocalAccountByEmail(const QString &email) override;
    User login(const QString &email, const QString &password) override;
    LocalAccount registerLocalAccount(const LocalAccount &account) override;
    void logout() override {}

private:
    DatabaseService &m_database;
};

} // namespace pellacorda
