#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// What the release manifest says about the newest release, against the running one.
struct AppUpdateInfo
{
    QString currentVersion;
    QString latestVersion;
    // The resolved, allowed installer address; empty when the manifest names none.
    QString downloadUrl;
    bool isMandatory = false;
    // Lower-case hexadecimal as the manifest gives it; none when it gives none.
    std::optional<QString> sha256;

    // The installer's address and digest from "platforms"."windows" before the top-level members;
    // the version from "version", else the running one.
    static AppUpdateInfo fromJson(const nlohmann::ordered_json &manifest,
                                  const QString &currentVersion);
    // "platforms"."windows"."url", else "download_url", trimmed; none when both are blank.
    static std::optional<QString> installerAddress(const nlohmann::ordered_json &manifest);
    // Trimmed and lower-cased; none when nothing is left.
    static std::optional<QString> normalizeSha256(const std::optional<QString> &digest);

    // The latest version is a well-formed version text and newer than the running one.
    bool hasUpdate() const;
};

} // namespace pellacorda
