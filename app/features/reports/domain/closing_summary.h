#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace pellacorda {

// A closed cash session as the closings report lists it.
struct ClosingSummary
{
    QString id{}; // the session's
    QString operatorName{};
    TimePoint closedAt{};
    double initialAmount = 0;
    std::optional<double> declaredCash{}; // the cash counted at closing, when it was declared

    friend bool operator==(const ClosingSummary &, const ClosingSummary &) = default;
};

} // namespace pellacorda
