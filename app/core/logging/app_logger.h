#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <deque>
#include <optional>

namespace pellacorda {

enum class AppLogLevel { info, network, warning, error };

QString labelOf(AppLogLevel level);

struct AppLogEntry
{
    QDateTime timestamp; // local time, milliseconds at most
    AppLogLevel level = AppLogLevel::info;
    QString source;  // upper-case tag of the area: APP, UI, API, SYNC...
    QString message; // already masked

    // "[2026-12-21 19:05:21.123] [INFO] [APP] message", on one line.
    QString formattedLine() const;
};

// One HTTP exchange for `AppLogger::logHttp`: either it got an answer (`statusCode`) or it failed
// before one (`errorDetail`).
struct HttpExchangeLog
{
    qint64 elapsedMs = 0;
    QString method;
    QUrl uri;
    std::optional<int> statusCode;
    QString responsePreview;
    std::optional<QString> errorDetail;
};

// What support is told about the shop with the log; a part that is not known is none.
struct SupportContext
{
    // The active issuer's id, else the cloud session's branch owner.
    std::optional<QString> branchId;
    std::optional<QString> branchName;
    std::optional<QString> userEmail;
};

// The process's logger: masked, tagged lines kept in memory (the newest 300) and appended to
// `app.log` in the logs folder, which rolls over to `app.1.log` at 2 MiB. Runs on the UI thread.
class AppLogger : public ChangeNotifier
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 300;
    static constexpr qint64 rotationSize = 2 * 1024 * 1024;

    static AppLogger &instance();

    void info(const QString &source, const QString &message);
    void warning(const QString &source, const QString &message);
    void error(const QString &source,
               const QString &message,
               const std::optional<QString> &error = std::nullopt,
               const QString &stackTrace = QString());
    void logHttp(const HttpExchangeLog &exchange);

    // Hooks Qt's message output, the toolkit's event-handler failures and unawaited asynchronous
    // failures into the log; only the first call does anything.
    void initializeGlobalHandlers();

    const std::deque<AppLogEntry> &entries() const { return m_entries; }
    std::optional<AppLogEntry> lastEntry() const;
    // The newest warning or error.
    std::optional<AppLogEntry> lastErrorEntry() const;
    QString lastLineText() const;

    // For support, masked identifiers and e-mail: "v=...|os=...", the branch and user lines when
    // their parts are not empty, then the newest 25 lines, oldest first.
    QString buildRawSupportSummary(const SupportContext &context) const;
    // The two lines put on the clipboard: a header and "Código: " with the summary's payload.
    QString buildSupportClipboardSummary(const SupportContext &context) const;
    // The text of an export: the time, the version line, the branch and user lines when their
    // parts are known, and the whole of `app.log` (the entries in memory when it has nothing).
    QString buildFullLogContent(const SupportContext &context) const;
    // The export file: its header, the time and the payload of `buildFullLogContent`.
    QString buildDiagnosticExportFile(const SupportContext &context) const;
    // "pellacorda_logs_20260304_0506.log", from the logger's clock.
    QString diagnosticExportFileName() const;
    // The payload support decodes, scrambled with the configured key.
    static QString encodeDiagnosticPayload(const QString &text);

    // The folder of the log files, created when missing.
    static QString logDirectory();
    static QString logFile();

    // Tests set the time of the entries.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Forgets the entries in memory (the files stay); for tests.
    void clearEntries() { m_entries.clear(); }

private:
    AppLogger();

    void record(const QString &source, AppLogLevel level, const QString &message);
    void recordDebugOutput(const QString &text);
    static void
    handleQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);
    static void appendToDiskSafe(const QString &line);
    QDateTime now() const;

    std::deque<AppLogEntry> m_entries;
    Clock m_clock;
    bool m_handlersInstalled = false;
    bool m_recording = false;
};

// The level a free debug text is recorded at: error when it speaks of an error or failure, warning
// when it warns, info otherwise.
AppLogLevel inferLevelFromMessage(const QString &text);

} // namespace pellacorda
