#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// Whose favourites and product photos are meant: the signed-in user and, while that account is
// connected to one, the branch it works in. Favourites and photos live outside the database and
// are kept apart by these.
struct CatalogAccountIdentity
{
    QString userId;
    QString email;
    std::optional<QString> branchOwnerId{};
};

} // namespace pellacorda
