#pragma once

#include "core/domain/errors.h"

#include <optional>

namespace pellacorda {

// The backend refused to create the branch, or did not answer in time (no status then).
class BranchSyncException : public PellacordaError
{
public:
    BranchSyncException(QString message, std::optional<int> statusCode)
        : PellacordaError(std::move(message)), m_statusCode(statusCode)
    {
    }
    const std::optional<int> &statusCode() const { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};

} // namespace pellacorda
