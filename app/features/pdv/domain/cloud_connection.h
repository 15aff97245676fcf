#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pellacorda {

// The cloud session an NFC-e operation of the checkout or the sales history speaks through, read
// when the operation starts. A blank base URL means there is none.
struct CloudConnection
{
    std::optional<QString> authToken{};
    QString baseUrl{};
    std::optional<QString> branchOwnerId{};

    bool isMissing() const { return baseUrl.trimmed().isEmpty(); }
    // The gate of every automatic cloud action.
    bool hasAccessToken() const { return authToken && !authToken->isEmpty(); }
};

// Reads the current cloud session; raises when it cannot be known yet.
using CloudConnectionSource = std::function<CloudConnection()>;

} // namespace pellacorda
