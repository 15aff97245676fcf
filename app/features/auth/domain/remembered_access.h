#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>

namespace pellacorda {

struct LocalAccount;

// What is kept of an account that asked to be remembered: never its password, only a stamp of
// its current credentials, so a changed password, e-mail or id voids the record.
struct RememberedAccess
{
    static constexpr int version = 2;
    static constexpr std::chrono::seconds maxLifetime{2592000}; // 30 days

    QString accountId;
    QString email; // lower case
    QString credentialStamp;
    TimePoint issuedAt;
    TimePoint expiresAt;

    // A record for `account` issued at `now`, valid for the whole lifetime.
    static RememberedAccess issue(const LocalAccount &account, TimePoint now);

    bool isValidAt(TimePoint now) const;

    nlohmann::ordered_json toJson() const;
    // Reads versions 1 and 2; another version is a FormatError "Versão de sessão incompatível.",
    // a missing or mistyped field a FormatError "Arquivo de sessão inválido.". A "password" key
    // of earlier versions is ignored.
    static RememberedAccess fromJson(const nlohmann::ordered_json &json);
    bool operator==(const RememberedAccess &) const = default;
};

// SHA-256 of the compact JSON array [id, e-mail in lower case, password verifier], as 64
// lower-case hexadecimal digits.
QString credentialStampOf(const LocalAccount &account);

} // namespace pellacorda
