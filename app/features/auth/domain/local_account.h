#pragma once

#include "features/auth/domain/user.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

enum class AccountSyncStatus { pendingSync, synced };

QString accountSyncStatusText(AccountSyncStatus status);
// Exactly "synced" is synced; anything else waits for upload.
AccountSyncStatus accountSyncStatusFromText(const QString &text);

// The local copy of an account (one row of `local_account`), so a known account signs in without
// the internet.
struct LocalAccount
{
    static constexpr const char *defaultTimezone = "America/Sao_Paulo";
    static constexpr const char *backendSignInPhone = "00000000000";

    QString id;
    QString name;
    QString email;
    QString phone;
    QString passwordHash;
    // Legacy rows may hold the password here until uploaded; this program never writes it.
    std::optional<QString> rawPassword;
    QString timezone = QString::fromLatin1(defaultTimezone);
    AccountSyncStatus status = AccountSyncStatus::pendingSync;
    std::optional<QString> remoteUserId;
    QDateTime createdAt;
    std::optional<QDateTime> syncedAt;
    int accessType = 1;
    std::optional<QString> branchOwnerId;
    // The password of an account waiting for upload, protected for this computer's user (Base64);
    // dropped once the account is uploaded.
    std::optional<QString> protectedPassword;

    QString role() const { return roleForAccessType(accessType); }
    User toUser() const { return {id, name, role(), email, accessType}; }

    // The row, keys in column order; the e-mail trimmed and in lower case, `raw_password` null.
    nlohmann::ordered_json toMap() const;
    // Reads a row back; throws FormatError when a required column is missing or not a text.
    static LocalAccount fromMap(const nlohmann::ordered_json &row);
    // The registration body: the plain password travels only here, never into the row.
    nlohmann::ordered_json toApiPayload(const QString &plainPassword) const;
};

} // namespace pellacorda
