#pragma once

#include "features/issuer/domain/issuer.h"

#include <QList>

#include <optional>

namespace pellacorda {

// The issuing company and its branches as this terminal stores them. At most one is active: the
// branch the terminal sells for.
class IssuerRepository
{
public:
    virtual ~IssuerRepository() = default;

    // The active row with the latest update (the head office first on a tie); none when no row
    // is active.
    virtual std::optional<Issuer> getActiveIssuer() = 0;
    // Active first, then the head office, then by name.
    virtual QList<Issuer> getAllIssuers() = 0;
    // Stores the issuer, replacing the row with its id; an active issuer becomes the only active
    // one.
    virtual void saveIssuer(const Issuer &issuer) = 0;
};

// The operations of a shop with several branches, as the backend lists them.
class IssuerRepositoryMultiBranchExtension : public IssuerRepository
{
public:
    // Stores the backend's branches and activates one of them: `preferredId` when it is listed,
    // else the branch active here, else the backend's active head office, its first active
    // branch, its first head office, its first branch. A stored branch with local changes not yet
    // sent keeps them and only follows the choice; stored rows the list lacks stay, inactive. An
    // empty list changes nothing.
    virtual void saveBranches(const QList<Issuer> &branches,
                              const std::optional<QString> &preferredId = std::nullopt) = 0;
    // Makes the stored branch with this id the only active one and returns it; none, changing
    // nothing, for a blank or unknown id.
    virtual std::optional<Issuer> setActiveBranch(const QString &branchId) = 0;
    // Puts the backend's copy of a branch created here in place of its local row.
    virtual void replaceLocalIssuerId(const QString &previousLocalId, const Issuer &issuer) = 0;
    // Writes only the backend's fiscal snapshot of the stored row with the issuer's id; an id
    // with no row changes nothing.
    virtual void updateCloudFiscalSnapshot(const Issuer &issuer) = 0;
    virtual void clearAllIssuers() = 0;
};

} // namespace pellacorda
