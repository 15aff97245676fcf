#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// Whose data the local database is about to hold after a sign-in: what decides whether the data
// of the account signed in before may stay.
struct AccountScope
{
    QString email;
    bool isSalesperson = false;
    std::optional<QString> branchOwnerId; // the backend branch the account belongs to, when known

    friend bool operator==(const AccountScope &, const AccountScope &) = default;
};

} // namespace pellacorda
