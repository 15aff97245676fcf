#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer_repository.h"

namespace pellacorda {

class DatabaseService;

// The `issuer` table. Every write that activates a row leaves every other row inactive, each in
// one transaction; readers still take the latest active row, so a second active row written by
// someone else yields one active issuer. Database failures reach the caller with the table as it
// was.
class SqliteIssuerRepository : public IssuerRepositoryMultiBranchExtension
{
public:
    // The service must outlive the store; `clock` gives the activation and snapshot times.
    explicit SqliteIssuerRepository(DatabaseService &database, Clock clock = systemClock());

    std::optional<Issuer> getActiveIssuer() override;
    QList<Issuer> getAllIssuers() override;
    void saveIssuer(const Issuer &issuer) override;
    void saveBranches(const QList<Issuer> &branches,
                      const std::optional<QString> &preferredId = std::nullopt) override;
    std::optional<Issuer> setActiveBranch(const QString &branchId) override;
    void replaceLocalIssuerId(const QString &previousLocalId, const Issuer &issuer) override;
    void updateCloudFiscalSnapshot(const Issuer &issuer) override;
    void clearAllIssuers() override;

private:
    QList<Issuer> query(std::string_view sql, const std::optional<QString> &id = std::nullopt);
    std::optional<QString> activeIssuerId();
    void insertOrReplace(const Issuer &issuer);
    void deactivateAll();
    void deactivateAllBut(const QString &id);

    DatabaseService &m_database;
    Clock m_clock;
};

} // namespace pellacorda
