#pragma once

#include "engine/engine_host.h"

#include <QLibrary>
#include <QString>

namespace pellacorda::host {

// Finds the application library in the `data` folder beside the program and resolves its entry.
class ApplicationLoader
{
public:
    explicit ApplicationLoader(const QString &programFolder);

    // Loads the library; on failure `failureReason()` says why, in words for the person at the
    // counter.
    bool load();
    const QString &failureReason() const { return m_failureReason; }
    engine::AppEntrypoint entrypoint() const { return m_entrypoint; }

    static QString libraryFileName();

private:
    QString m_dataFolder;
    QLibrary m_library;
    engine::AppEntrypoint m_entrypoint = nullptr;
    QString m_failureReason;
};

} // namespace pellacorda::host
