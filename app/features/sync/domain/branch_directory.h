#pragma once

#include "features/issuer/domain/issuer.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// The backend's list of the account's branches: none when no address gave a readable answer, so
// that a failed exchange is never taken for an account without branches. Raises only when the
// backend did not answer at all (no connection, the time limit, a server failure).
class BranchDirectory
{
public:
    virtual ~BranchDirectory() = default;

    virtual QCoro::Task<std::optional<QList<Issuer>>> fetchBranches(QString baseUrl,
                                                                    QString accessToken) = 0;
};

} // namespace pellacorda
