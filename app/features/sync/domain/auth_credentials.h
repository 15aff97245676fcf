#pragma once

#include "features/issuer/domain/issuer.h"

#include <QString>

#include <optional>

namespace pellacorda {

// What a backend login yields.
struct AuthCredentials
{
    QString accessToken;
    QString refreshToken; // empty when the backend gave none
    std::optional<QString> branchOwnerId{};
    int accessType = 1;                  // 1 administrator, 2 salesperson
    std::optional<Issuer> branchOwner{}; // the salesperson's branch as the profile sent it
    // A request after the token went unanswered: the login asks the backend nothing more.
    bool backendStoppedAnswering = false;
};

} // namespace pellacorda
