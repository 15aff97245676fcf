#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace pellacorda {

// A sale whose discount an administrator authorised.
struct DiscountAuthorizationEntry
{
    QString id{}; // the sale's
    QString operatorName{};
    QString authorizedByName{};
    std::optional<qint64> receiptNumber{};
    TimePoint createdAt{};
    double discountValue = 0;

    friend bool operator==(const DiscountAuthorizationEntry &,
                           const DiscountAuthorizationEntry &) = default;
};

} // namespace pellacorda
