#pragma once

#include "core/utils/clock.h"
#include "features/auth/domain/auth_repository.h"

namespace SQLite {
class Statement;
}

namespace pellacorda {

class DatabaseService;
class SessionProtector;

// The local accounts in the table `local_account`. A legacy row's clear-text password (kept there
// until upload) is moved into the protected form at the account's next sign-in.
class SqliteAuthRepository : public AuthRepository
{
public:
    SqliteAuthRepository(DatabaseService &database,
                         SessionProtector &protector,
                         Clock clock = systemClock());

    std::optional<LocalAccount> getLocalAccountByEmail(const QString &email) override;
    std::optional<LocalAccount> getLocalAccountByUserId(const QString &userId) override;
    // On success an older or weaker verifier is replaced by a new one.
    QCoro::Task<User> login(QString email, QString password) override;
    LocalAccount registerLocalAccount(const LocalAccount &account) override;
    std::vector<LocalAccount> getPendingSyncAccounts() override;
    QCoro::Task<QString> pendingUploadPassword(LocalAccount account) override;
    void markAccountSynced(const QString &localId, const QString &remoteUserId) override;
    void deleteSalespersonAccount(const QString &id) override;
    void logout() override {}

private:
    QCoro::Task<> renewStoredSecrets(LocalAccount account, QString password, bool newVerifier);
    std::vector<LocalAccount> accountsOf(SQLite::Statement &query);
    std::optional<LocalAccount> firstAccountOf(SQLite::Statement &query);

    DatabaseService &m_database;
    SessionProtector &m_protector;
    Clock m_clock;
};

} // namespace pellacorda
