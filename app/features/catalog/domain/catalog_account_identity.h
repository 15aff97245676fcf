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

// The identity of the signed-in user (none: empty id and e-mail). The synchronisation's branch
// counts only while the cloud session belongs to this same e-mail.
inline CatalogAccountIdentity catalogAccountIdentity(const QString &userId,
                                                     const QString &userEmail,
                                                     const QString &connectedEmail,
                                                     const std::optional<QString> &branchOwnerId)
{
    const QString email = userEmail.trimmed().toLower();
    const bool sameAccount = !email.isEmpty() && connectedEmail == email;
    return {userId, email, sameAccount ? branchOwnerId : std::nullopt};
}

} // namespace pellacorda
