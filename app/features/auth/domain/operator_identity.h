#pragma once

#include <QString>

namespace pellacorda {

enum class OperatorRole { admin, seller };

// What an operation needs of the operator at the counter: `operate` is granted to anyone signed in,
// `administration` to signed-in users who are not salespersons.
enum class OperatorPermission { operate, administration };

// Who recorded something: stamped on cash sessions, movements, sales and cancellations.
struct OperatorIdentity
{
    QString userId;
    QString userName;
    OperatorRole role = OperatorRole::seller;

    friend bool operator==(const OperatorIdentity &, const OperatorIdentity &) = default;
};

} // namespace pellacorda
