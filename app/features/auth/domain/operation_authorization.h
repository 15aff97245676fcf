#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <chrono>
#include <optional>

namespace pellacorda {

// The counter operations a salesperson may only do with an administrator's consent.
enum class AuthorizationAction { discount, cancelSale };

// A one-time consent, bound to the operator who asked, one action and one exact target (a cart's
// discount target or a sale id). It is kept in memory only.
struct OperationAuthorization
{
    static constexpr std::chrono::seconds lifetime{600};

    QString token;
    QString operatorId;
    QString authorizerId;
    QString authorizerName;
    AuthorizationAction action = AuthorizationAction::discount;
    QString operationId;
    TimePoint issuedAt;
    std::optional<QString> reason;

    bool isValidAt(TimePoint now) const { return now - issuedAt <= lifetime; }

    friend bool operator==(const OperationAuthorization &,
                           const OperationAuthorization &) = default;
};

} // namespace pellacorda
