#pragma once

#include <QString>

namespace pellacorda {

// The signed-in account as the screens and the operator session see it.
struct User
{
    QString userId;
    QString userName;
    QString role; // "admin" or "seller"
    QString userEmail;
    int accessType = 1; // 1 administrator, 2 salesperson

    bool isSalesperson() const
    {
        return accessType == 2 || role.trimmed().toLower() == QStringLiteral("seller");
    }
    bool operator==(const User &) const = default;
};

inline QString roleForAccessType(int accessType)
{
    return accessType == 2 ? QStringLiteral("seller") : QStringLiteral("admin");
}

} // namespace pellacorda
