/*
 * Issues, validates and serialises the record of a remembered account. issue ties the record to
 * the account through credentialStampOf, and toJson and fromJson carry it to and from storage.
 * fromJson checks only version and field types, so isValidAt must still be asked about a record
 * that was read. isValidAt in turn knows nothing of the account: whether the credentials changed
 * shows only by comparing the stamp with a fresh credentialStampOf.
 */
#include "features/auth/domain/remembered_access.h"

#include "core/domain/errors.h"
#include "core/utils/json_values.h"
#include "features/auth/domain/local_account.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace pellacorda {
namespace {

const char *const invalidFile = "Arquivo de sessão inválido.";

QString requiredText(const nlohmann::ordered_json &json, const char *key)
{
    std::optional<QString> text = JsonValues::string(json, key);
    if (!text)
        throw FormatError(QString::fromUtf8(invalidFile));
    return *text;
}

TimePoint requiredTime(const nlohmann::ordered_json &json, const char *key)
{
    std::optional<TimePoint> time = parseIsoTimestamp(requiredText(json, key));
    if (!time)
        throw FormatError(QString::fromUtf8(invalidFile));
    return *time;
}

} // namespace

RememberedAccess RememberedAccess::issue(const LocalAccount &account, TimePoint now)
{
    return {account.id, account.email.toLower(), credentialStampOf(account), now,
            now + maxLifetime};
}

bool RememberedAccess::isValidAt(TimePoint now) const
{
    // The anchors demand exactly 64 lower-case hexadecimal digits, the form toHex gives a SHA-256
    // digest; 63 digits or an upper-case "A" fail.
    static const QRegularExpression stampPattern(
        QRegularExpression::anchoredPattern(u"[a-f0-9]{64}"));
    // The start is inclusive and the end exclusive: a record issued at second 0 for the full
    // lifetime holds at 2591999 and fails at 2592000. A record issued in the future is refused,
    // and so is one whose stored span exceeds maxLifetime, however the times were written.
    return !accountId.isEmpty() && !email.isEmpty() &&
           stampPattern.match(credentialStamp).hasMatch() && issuedAt <= now && expiresAt > now &&
           expiresAt > issuedAt && expiresAt - issuedAt <= maxLifetime;
}

nlohmann::ordered_json RememberedAccess::toJson() const
{
    return {{"version", version},
            {"accountId", accountId.toStdString()},
            {"email", email.toStdString()},
            {"credentialStamp", credentialStamp.toStdString()},
            {"issuedAt", utcIsoTimestamp(issuedAt).toStdString()},
            {"expiresAt", utcIsoTimestamp(expiresAt).toStdString()}};
}

RememberedAccess RememberedAccess::fromJson(const nlohmann::ordered_json &json)
{
    // A missing or non-integer version stays nullopt, which differs from both 1 and 2 and so ends
    // in the version error below.
    const std::optional<qint64> readVersion =
        json.contains("version") && json["version"].is_number_integer()
            ? std::optional<qint64>(json["version"].get<qint64>())
            : std::nullopt;
    if (readVersion != 1 && readVersion != 2)
        throw FormatError(QStringLiteral("Versão de sessão incompatível."));
    return {requiredText(json, "accountId"), requiredText(json, "email"),
            requiredText(json, "credentialStamp"), requiredTime(json, "issuedAt"),
            requiredTime(json, "expiresAt")};
}

QString credentialStampOf(const LocalAccount &account)
{
    // JSON quoting keeps the field boundaries, so "a","bc" and "ab","c" hash differently. Changing
    // the order, the lower-casing or the compact form would void the records already stored.
    const nlohmann::ordered_json parts = nlohmann::ordered_json::array(
        {account.id.toStdString(), account.email.toLower().toStdString(),
         account.passwordHash.toStdString()});
    const std::string compact = parts.dump();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(compact), QCryptographicHash::Sha256)
            .toHex());
}

} // namespace pellacorda
