#pragma once

#include "features/issuer/domain/issuer.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// The backend's list of the account's branches. Never fails: none when no address answered, so
// that a failed exchange is never taken for an account without branches.
class BranchDirectory
{
public:
    virtual ~BranchDirectory() = default;

    virtual QCoro::Task<std::optional<QList<Issuer>>> fetchBranches(QString baseUrl,
                                                                    QString accessToken) = 0;

    // The listed branch marked active, else the first one; none when the list is empty or could
    // not be read.
    QCoro::Task<std::optional<Issuer>> fetchActiveBranch(QString baseUrl, QString accessToken)
    {
        const std::optional<QList<Issuer>> branches =
            co_await fetchBranches(std::move(baseUrl), std::move(accessToken));
        if (!branches || branches->isEmpty())
            co_return std::nullopt;
        for (const Issuer &branch : *branches) {
            if (branch.isActive)
                co_return branch;
        }
        co_return branches->first();
    }
};

} // namespace pellacorda
