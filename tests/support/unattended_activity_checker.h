#pragma once

// For sales that carry neither a discount nor another user than their operator: the store then
// never asks whether anyone may still act, and this checker answers no to everyone.
#include "features/auth/domain/operator_activity_checker.h"

namespace pellacorda::fixtures {

class UnattendedActivityChecker : public OperatorActivityChecker
{
public:
    bool isActiveOperator(const QString &) override { return false; }
    bool isActiveAdministrator(const QString &) override { return false; }
};

} // namespace pellacorda::fixtures
