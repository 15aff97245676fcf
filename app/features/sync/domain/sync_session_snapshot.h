#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// The cloud session remembered across program starts.
struct SyncSessionSnapshot
{
    QString email; // trimmed, lower case
    QString refreshToken;
    std::optional<QString> branchOwnerId{};
    QString baseUrl;

    friend bool operator==(const SyncSessionSnapshot &, const SyncSessionSnapshot &) = default;
};

} // namespace pellacorda
