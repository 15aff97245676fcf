#pragma once

#include <QString>

namespace pellacorda {

// The release of this build, as the release manifest writes versions: a core of dot-separated
// numbers, then "+" and a build number.
inline constexpr const char *runningReleaseVersion = "1.0.9+64";

// Positive when `latest` is newer than `running`, negative when older, 0 when equal. The first
// three numbers of the cores decide; a piece that is not a number counts as 0. With equal cores,
// the build numbers decide only when both versions have one.
int compareVersions(const QString &latest, const QString &running);

// Digits in up to four dot-separated groups and an optional "+" build number, nothing else. The
// text names the installer file, so it must not carry separators or stream names.
bool isWellFormedVersion(const QString &version);

// The version without its build number: "1.0.12+70" gives "1.0.12".
QString versionCore(const QString &version);

} // namespace pellacorda
