#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace pellacorda {

// A salesperson of a branch: an account with its own e-mail and password that may only sell and
// run the cash register of that branch.
struct SalespersonAccount
{
    QString id{};    // the backend's id; "sp-..." for one made while no session existed
    QString name{};  // trimmed
    QString cpf{};   // digits only
    QString phone{}; // digits only
    QString email{}; // trimmed, lower case

    // One object of the backend's salesperson list; missing members read as empty. The branch the
    // list was asked for is not part of the record.
    static SalespersonAccount fromApiJson(const nlohmann::ordered_json &json,
                                          const QString &branchOwnerId = {});
    // The digits of a typed CPF or phone.
    static QString digitsOf(QString text);

    friend bool operator==(const SalespersonAccount &, const SalespersonAccount &) = default;
};

} // namespace pellacorda
