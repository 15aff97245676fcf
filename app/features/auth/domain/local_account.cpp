/*
 * Converts a LocalAccount between its C++ form, its table row and the registration body sent to
 * the backend. The row round trip is deliberately uneven: fromMap accepts a stored raw_password,
 * but toMap writes null there, so reading an account and saving it again drops that password from
 * the row. The e-mail is normalised on the way out, by both toMap and toApiPayload, while fromMap
 * takes it as stored. The status texts come from one pair of functions, which must stay in step
 * with each other.
 */
#include "features/auth/domain/local_account.h"

#include "core/domain/errors.h"
#include "core/utils/json_values.h"

namespace pellacorda {
namespace {

std::string isoText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs).toStdString();
}

nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    // An absent value becomes JSON null while a present but empty text stays an empty string, so
    // the two remain distinct in the row.
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

QString requiredText(const nlohmann::ordered_json &row, const char *column)
{
    const std::optional<QString> value = JsonValues::string(row, column);
    if (!value)
        throw FormatError(QStringLiteral("Conta local sem o campo %1.").arg(QLatin1String(column)));
    return *value;
}

} // namespace

QString accountSyncStatusText(AccountSyncStatus status)
{
    return status == AccountSyncStatus::synced ? QStringLiteral("synced")
                                               : QStringLiteral("pending_sync");
}

AccountSyncStatus accountSyncStatusFromText(const QString &text)
{
    return text == QStringLiteral("synced") ? AccountSyncStatus::synced
                                            : AccountSyncStatus::pendingSync;
}

nlohmann::ordered_json LocalAccount::toMap() const
{
    return {
        {"id", id.toStdString()},
        {"name", name.toStdString()},
        {"email", email.trimmed().toLower().toStdString()},
        {"phone", phone.toStdString()},
        {"password_hash", passwordHash.toStdString()},
        {"raw_password", nullptr},
        {"timezone", timezone.toStdString()},
        {"status", accountSyncStatusText(status).toStdString()},
        {"remote_user_id", optionalText(remoteUserId)},
        {"created_at", isoText(createdAt)},
        {"synced_at", syncedAt ? nlohmann::ordered_json(isoText(*syncedAt)) : nullptr},
        {"access_type", accessType},
        {"branch_owner_id", optionalText(branchOwnerId)},
        {"protected_password", optionalText(protectedPassword)},
    };
}

LocalAccount LocalAccount::fromMap(const nlohmann::ordered_json &row)
{
    LocalAccount account;
    account.id = requiredText(row, "id");
    account.name = requiredText(row, "name");
    account.email = requiredText(row, "email");
    account.phone = requiredText(row, "phone");
    account.passwordHash = requiredText(row, "password_hash");
    // Only a missing column throws here; a text Qt cannot parse gives an invalid QDateTime
    // instead.
    account.createdAt = QDateTime::fromString(requiredText(row, "created_at"), Qt::ISODateWithMs);
    account.rawPassword = JsonValues::string(row, "raw_password");
    // A missing and an empty timezone are treated alike: both take the default, so the account
    // does not end up with a blank one.
    const QString timezone = JsonValues::string(row, "timezone").value_or(QString());
    account.timezone = timezone.isEmpty() ? QString::fromLatin1(defaultTimezone) : timezone;
    // A row without a status reads as an empty text and therefore as pendingSync.
    account.status =
        accountSyncStatusFromText(JsonValues::string(row, "status").value_or(QString()));
    account.remoteUserId = JsonValues::text(row, "remote_user_id");
    if (const auto synced = JsonValues::string(row, "synced_at"))
        account.syncedAt = QDateTime::fromString(*synced, Qt::ISODateWithMs);
    account.accessType = int(JsonValues::integer(row, "access_type").value_or(1));
    account.branchOwnerId = JsonValues::text(row, "branch_owner_id");
    account.protectedPassword = JsonValues::string(row, "protected_password");
    return account;
}

nlohmann::ordered_json LocalAccount::toApiPayload(const QString &plainPassword) const
{
    // Works on a copy, so the stored phone keeps its punctuation: "(11) 98765-4321" is sent as
    // "11987654321".
    QString digits = phone;
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    // The password typed by the caller wins; the one from a legacy row is used only when the
    // caller passes an empty text. With neither, the body carries an empty password.
    const QString password =
        !plainPassword.isEmpty() ? plainPassword : rawPassword.value_or(QString());
    return {
        {"name", name.trimmed().toStdString()}, {"email", email.trimmed().toLower().toStdString()},
        {"phone", digits.toStdString()},        {"password", password.toStdString()},
        {"timezone", timezone.toStdString()},
    };
}

} // namespace pellacorda
