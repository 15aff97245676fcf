#pragma once

#include <QString>

namespace pellacorda {

// Whether a stored identity may still act: the sale and cancellation writes check the operator
// and the authoriser they carry against it, inside their transaction.
class OperatorActivityChecker
{
public:
    virtual ~OperatorActivityChecker() = default;

    virtual bool isActiveOperator(const QString &userId) = 0;
    virtual bool isActiveAdministrator(const QString &userId) = 0;
};

} // namespace pellacorda
