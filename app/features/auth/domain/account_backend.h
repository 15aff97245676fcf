#pragma once

#include "features/auth/domain/local_account.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

struct AuthTokens
{
    QString access;
    QString refresh; // empty when the backend gave none
};

// The backend's account calls that other features use: tokens, registration of an account made
// here, token renewal and the session's branch. Failures are GeneralError with the Portuguese
// text shown to the user.
class AccountBackend
{
public:
    virtual ~AccountBackend() = default;

    virtual QCoro::Task<AuthTokens>
    obtainToken(QString email, QString password, QString baseUrl) = 0;
    // Answers the created user as the backend sent it; the caller reads its "id".
    virtual QCoro::Task<nlohmann::ordered_json>
    registerUser(LocalAccount account, QString plainPassword, QString baseUrl) = 0;
    // None when the refresh token is refused or no path answers; never fails.
    virtual QCoro::Task<std::optional<QString>> refreshAccessToken(QString refreshToken,
                                                                   QString baseUrl) = 0;
    // The first branch's id, or none; never fails.
    virtual QCoro::Task<std::optional<QString>> fetchBranchOwnerId(QString accessToken,
                                                                   QString baseUrl) = 0;
};

} // namespace pellacorda
