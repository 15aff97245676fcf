#pragma once

#include "features/updater/domain/app_update_info.h"
#include "features/updater/domain/downloaded_installer.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pellacorda {

// Where the program learns of new releases and fetches their installers. Neither operation
// throws: every failure is none.
class UpdateRemoteDataSource
{
public:
    // Fraction received, bytes received, the declared length; called only when the answer
    // declares its length.
    using Progress = std::function<void(double fraction, qint64 received, qint64 total)>;

    virtual ~UpdateRemoteDataSource() = default;

    virtual QCoro::Task<std::optional<AppUpdateInfo>>
    fetchLatestVersionInfo(QString currentVersion) = 0;
    // The installer saved under the base name of `fileName`, when its SHA-256 equals
    // `expectedSha256`; none (and no file left) otherwise.
    virtual QCoro::Task<std::optional<DownloadedInstaller>>
    downloadUpdateFile(QString url,
                       std::optional<QString> expectedSha256,
                       QString fileName,
                       Progress progress) = 0;
};

} // namespace pellacorda
