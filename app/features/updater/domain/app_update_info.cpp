/*
 * Reads the release manifest into an AppUpdateInfo and decides whether it offers something newer.
 * Windows entries are looked up before the top-level ones, and missing or mistyped members become
 * defaults that lead to no update or no address.
 */
#include "features/updater/domain/app_update_info.h"

#include "core/utils/json_values.h"
#include "features/updater/domain/release_version.h"

namespace pellacorda {
namespace {

// `object`.`key` when both are objects, else null.
const nlohmann::ordered_json &member(const nlohmann::ordered_json &object, const char *key)
{
    // One shared null value lets the function return a reference even when nothing is found, so
    // calls can be nested without testing each level.
    static const nlohmann::ordered_json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

std::optional<QString> trimmedText(const nlohmann::ordered_json &object, const char *key)
{
    const std::optional<QString> value = JsonValues::text(object, key);
    // Blank text counts as missing, so a Windows address of only spaces gives way to
    // "download_url".
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

} // namespace

AppUpdateInfo AppUpdateInfo::fromJson(const nlohmann::ordered_json &manifest,
                                      const QString &currentVersion)
{
    const nlohmann::ordered_json &windows = member(member(manifest, "platforms"), "windows");
    AppUpdateInfo info;
    info.currentVersion = currentVersion;
    // Without a version the release equals the running one, so hasUpdate() finds nothing newer.
    info.latestVersion = JsonValues::text(manifest, "version").value_or(currentVersion);
    info.downloadUrl = installerAddress(manifest).value_or(QString());
    const std::optional<QString> windowsDigest = JsonValues::text(windows, "sha256");
    info.sha256 =
        normalizeSha256(windowsDigest ? windowsDigest : JsonValues::text(manifest, "sha256"));
    const nlohmann::ordered_json &mandatory = member(manifest, "mandatory");
    // The type is tested first because get<bool>() throws on other types; the text "true"
    // therefore counts as not mandatory.
    info.isMandatory = mandatory.is_boolean() && mandatory.get<bool>();
    return info;
}

std::optional<QString> AppUpdateInfo::installerAddress(const nlohmann::ordered_json &manifest)
{
    const std::optional<QString> windows =
        trimmedText(member(member(manifest, "platforms"), "windows"), "url");
    return windows ? windows : trimmedText(manifest, "download_url");
}

std::optional<QString> AppUpdateInfo::normalizeSha256(const std::optional<QString> &digest)
{
    if (!digest)
        return std::nullopt;
    const QString normalized = digest->trimmed().toLower();
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

bool AppUpdateInfo::hasUpdate() const
{
    // Malformed text is ruled out before the comparison, and an equal version, comparing as 0, is
    // no update.
    return isWellFormedVersion(latestVersion) && compareVersions(latestVersion, currentVersion) > 0;
}

} // namespace pellacorda
