/*
 * Keeps one remembered session as JSON text under a single preferences key and hands it back as a
 * snapshot. Reading parses the record, undoes the Base64 and the protection of the token, and
 * yields a snapshot only when both email and token are present. Writing goes the opposite way and
 * replaces the whole record. Failures end here: callers see no session, or a write without effect,
 * instead of an exception.
 */
#include "features/sync/infrastructure/local_sync_session_store.h"

#include "core/config/app_config.h"
#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/utils/json_values.h"
#include "features/auth/domain/session_protector.h"

#include <algorithm>
#include <exception>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Plain token bytes do not outlive their use.
void wipe(QByteArray &bytes)
{
    // clear() lets the buffer go without overwriting it, so the zeros have to be written first.
    std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
}

// A member of the record: none when absent or null; a value of another type makes the record
// unreadable.
std::optional<QString> stringMember(const Json &record, const char *key)
{
    const auto member = record.find(key);
    if (member == record.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw FormatError(QStringLiteral("Sessão lembrada ilegível."));
    return QString::fromStdString(member->get<std::string>());
}

} // namespace

LocalSyncSessionStore::LocalSyncSessionStore(PreferencesStore &preferences,
                                             SessionProtector &protector)
    : m_preferences(preferences), m_protector(protector)
{
}

QCoro::Task<std::optional<SyncSessionSnapshot>> LocalSyncSessionStore::read()
{
    // Awaiting inside the try is what brings the coroutine's failures here, such as a FormatError
    // from stringMember. The stored record is left as it is, so a later read can try again.
    try {
        co_return co_await readStored();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<SyncSessionSnapshot>> LocalSyncSessionStore::readStored()
{
    const std::optional<QString> stored = m_preferences.getString(key);
    if (!stored || stored->trimmed().isEmpty())
        co_return std::nullopt;
    const std::optional<Json> record = JsonValues::parseObject(stored->toUtf8());
    if (!record)
        co_return std::nullopt;

    const std::optional<QString> email = stringMember(*record, "email");
    const std::optional<QString> protectedToken = stringMember(*record, "protectedRefreshToken");
    const std::optional<QString> clearToken = stringMember(*record, "refreshToken");
    // A record without `baseUrl` falls back to the configured default address, while a missing
    // email becomes empty and is refused further down.
    SyncSessionSnapshot snapshot{
        email.value_or(QString()).toLower().trimmed(),
        QString(),
        stringMember(*record, "branchOwnerId"),
        stringMember(*record, "baseUrl").value_or(AppConfig::defaultBackendBaseUrl()),
    };
    if (protectedToken) {
        // Aborting on errors matters because the default decoding skips bad characters and would
        // pass damaged bytes on to unprotect().
        const auto decoded = QByteArray::fromBase64Encoding(
            protectedToken->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            co_return std::nullopt;
        QByteArray plain = co_await m_protector.unprotect(*decoded);
        snapshot.refreshToken = QString::fromUtf8(plain);
        wipe(plain);
    } else {
        snapshot.refreshToken = clearToken.value_or(QString());
    }
    if (snapshot.email.isEmpty() || snapshot.refreshToken.isEmpty())
        co_return std::nullopt;
    // Only a token in clear gets this far without `protectedToken`. If protecting it fails,
    // write() removes the record, yet this call still returns the session it has read.
    if (!protectedToken)
        co_await write(snapshot);
    co_return snapshot;
}

QCoro::Task<> LocalSyncSessionStore::write(SyncSessionSnapshot snapshot)
{
    QByteArray plain = snapshot.refreshToken.toUtf8();
    QByteArray protectedToken;
    try {
        protectedToken = co_await m_protector.protect(plain);
    } catch (const std::exception &) {
        // Both outcomes of protect() must wipe `plain`. A catch block cannot use co_await, so the
        // plain function removeRecord() is called rather than clear().
        wipe(plain);
        removeRecord();
        co_return;
    }
    wipe(plain);
    // A missing branch is stored as an explicit null, which stringMember reads back as none.
    const Json record{
        {"email", snapshot.email.toStdString()},
        {"protectedRefreshToken", protectedToken.toBase64().toStdString()},
        {"branchOwnerId",
         snapshot.branchOwnerId ? Json(snapshot.branchOwnerId->toStdString()) : Json(nullptr)},
        {"baseUrl", snapshot.baseUrl.toStdString()},
    };
    try {
        m_preferences.setString(key, QString::fromStdString(record.dump()));
    } catch (const std::exception &) {
        // The session stays unremembered; the running one is not touched.
    }
}

QCoro::Task<> LocalSyncSessionStore::clear()
{
    removeRecord();
    // Nothing is awaited here; co_return is what makes the function a coroutine.
    co_return;
}

void LocalSyncSessionStore::removeRecord()
{
    try {
        m_preferences.remove(key);
    } catch (const std::exception &) {
        // Nothing more can be done; the next write replaces the record.
    }
}

} // namespace pellacorda
