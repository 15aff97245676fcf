/*
 * Collects log lines from direct calls, HTTP exchanges, Qt's message output and the engine's error
 * handlers, and composes the texts sent to support from them. Every entry passes through record,
 * which stamps the time, masks the message, stores it in m_entries, appends it to the file and
 * then notifies the listeners. The build methods read back those entries or the file, put version,
 * branch and user lines in front, and encode the result where it is to leave the program as a
 * payload.
 */
#include "core/logging/app_logger.h"

#include "core/config/app_config.h"
#include "core/logging/diagnostic_payload.h"
#include "core/logging/log_masking.h"
#include "core/utils/app_paths.h"
#include "core/utils/app_version.h"
#include "engine/unhandled_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace pellacorda {
namespace {

// Qt's message handler is a plain function pointer and cannot carry state, so the handler it
// replaced is kept here for handleQtMessage to call.
QtMessageHandler previousMessageHandler = nullptr;

QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QString timestampText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

constexpr int supportSummaryEntries = 25;

QString versionLine()
{
    return QStringLiteral("v=%1|os=%2").arg(QLatin1String(appVersionText), platformName());
}

QString branchLine(const SupportContext &context)
{
    // The two values are filled in by one arg call, so a "%2" inside a branch name is not taken
    // for a placeholder. A missing id becomes "-", which maskUuid turns into "***".
    return QStringLiteral("branch=%1(%2)")
        .arg(context.branchName.value_or(QString()),
             LogMasking::maskUuid(context.branchId.value_or(QStringLiteral("-"))));
}

QString userLine(const SupportContext &context)
{
    return QStringLiteral("user=") + LogMasking::maskEmail(context.userEmail.value_or(QString()));
}

QString readLogFile(const QString &path)
{
    // A missing or unreadable file gives an empty string, which buildFullLogContent takes as the
    // sign to use the entries in memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

QString labelOf(AppLogLevel level)
{
    switch (level) {
    case AppLogLevel::info:
        return QStringLiteral("INFO");
    case AppLogLevel::network:
        return QStringLiteral("HTTP");
    case AppLogLevel::warning:
        return QStringLiteral("WARN");
    case AppLogLevel::error:
        return QStringLiteral("ERROR");
    }
    // Reached only for a value outside the enumeration; the switch has no default, so compilers
    // can warn when a new level is left out.
    return QString();
}

QString AppLogEntry::formattedLine() const
{
    QString text = message;
    // Windows line ends go first, or the next replacement would leave a stray carriage return.
    // "a\r\nb" becomes "a b" while "a\nb" becomes "a | b". Only this line form is flattened; the
    // stored message keeps its breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QStringLiteral("\n"), QStringLiteral(" | "));
    return QStringLiteral("[%1] [%2] [%3] %4")
        .arg(timestampText(timestamp), labelOf(level), source, text.trimmed());
}

AppLogLevel inferLevelFromMessage(const QString &text)
{
    // Error words are tried before warning words, so "Aviso: falha ao ler" is an error. They match
    // anywhere in the text and in either case.
    const QString lower = text.toLower();
    for (const char *word : {"erro", "error", "exception", "falha"}) {
        if (lower.contains(QLatin1String(word)))
            return AppLogLevel::error;
    }
    for (const char *word : {"warn", "aviso"}) {
        if (lower.contains(QLatin1String(word)))
            return AppLogLevel::warning;
    }
    return AppLogLevel::info;
}

AppLogger::AppLogger() : m_clock(systemClock()) {}

AppLogger &AppLogger::instance()
{
    // Never deleted, so the installed handlers can still reach the logger while other static
    // objects are being destroyed at exit.
    static AppLogger *logger = new AppLogger(); // lives until the process ends
    return *logger;
}

void AppLogger::info(const QString &source, const QString &message)
{
    record(source, AppLogLevel::info, message);
}

void AppLogger::warning(const QString &source, const QString &message)
{
    record(source, AppLogLevel::warning, message);
}

void AppLogger::error(const QString &source,
                      const QString &message,
                      const std::optional<QString> &error,
                      const QString &stackTrace)
{
    QString text = message;
    if (error)
        text += QStringLiteral(" | Erro: ") + *error;
    // Only the first three lines with content are kept, trimmed and joined, so a long trace adds
    // something like " | Stack: a -> b -> c" to the entry.
    QStringList frames;
    for (const QString &line : stackTrace.split(QLatin1Char('\n'))) {
        const QString frame = line.trimmed();
        if (!frame.isEmpty() && frames.size() < 3)
            frames.append(frame);
    }
    if (!frames.isEmpty())
        text += QStringLiteral(" | Stack: ") + frames.join(QStringLiteral(" -> "));
    record(source, AppLogLevel::error, text);
}

void AppLogger::logHttp(const HttpExchangeLog &exchange)
{
    const QString endpoint = LogMasking::sanitizeEndpointForDisplay(exchange.uri);
    const QString timing = QStringLiteral(" (%1ms)").arg(exchange.elapsedMs);
    // An error detail wins even when a status is present, and an exchange with neither also counts
    // as failed, with nothing after the colon. The line then reads like "GET /v1/sales -> FALHA
    // (35ms): timeout".
    if (exchange.errorDetail || !exchange.statusCode) {
        const QString detail =
            LogMasking::maskSensitiveText(exchange.errorDetail.value_or(QString()));
        record(QStringLiteral("API"), AppLogLevel::error,
               exchange.method + u' ' + endpoint + QStringLiteral(" -> FALHA") + timing +
                   QStringLiteral(": ") + detail);
        return;
    }
    const int status = *exchange.statusCode;
    const bool failed = status >= 400;
    QString message = exchange.method + u' ' + endpoint + QStringLiteral(" -> HTTP ") +
                      QString::number(status) + timing;
    // The preview is masked before it is cut. The other way round, a cut inside a quoted JSON
    // value would remove its closing quote, the pattern would no longer match and the start of the
    // value would stay readable. Successful answers never log their body.
    if (failed && !exchange.responsePreview.trimmed().isEmpty())
        message +=
            QStringLiteral(" | Resp: ") +
            LogMasking::truncateForLog(LogMasking::maskSensitiveText(exchange.responsePreview));
    record(QStringLiteral("API"), failed ? AppLogLevel::error : AppLogLevel::network, message);
}

void AppLogger::record(const QString &source, AppLogLevel level, const QString &message)
{
    AppLogEntry entry{now(), level, source, LogMasking::maskSensitiveText(message)};
    m_entries.push_back(entry);
    // Trimmed from the front, so the oldest entry goes first and listeners never see more than
    // maxEntries.
    while (m_entries.size() > maxEntries)
        m_entries.pop_front();
    // Set only around the disk write. Listeners are notified after it is reset, so Qt output they
    // cause is still logged.
    m_recording = true;
    appendToDiskSafe(entry.formattedLine());
    m_recording = false;
    notifyListeners();
}

void AppLogger::recordDebugOutput(const QString &text)
{
    // Output that the logger's own work produces (a file warning, say) is not logged again.
    if (m_recording || text.trimmed().isEmpty())
        return;
    // Qt's own message type is not used; the level comes from the words of the text.
    record(QStringLiteral("APP"), inferLevelFromMessage(text), text);
}

void AppLogger::handleQtMessage(QtMsgType type,
                                const QMessageLogContext &context,
                                const QString &text)
{
    // On another thread only a copy of the text is queued, since the context belongs to this call;
    // the entry appears once the logger's thread handles its events. The earlier handler is called
    // directly on the writing thread, even for messages the log skips.
    AppLogger &logger = instance();
    // Qt may write from any thread; the entries belong to the UI thread.
    if (QThread::currentThread() == logger.thread())
        logger.recordDebugOutput(text);
    else
        QMetaObject::invokeMethod(
            &logger, [text] { instance().recordDebugOutput(text); }, Qt::QueuedConnection);
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
}

void AppLogger::initializeGlobalHandlers()
{
    // Installing twice would store handleQtMessage as its own previous handler, and the first
    // message after that would call itself without end.
    if (m_handlersInstalled)
        return;
    m_handlersInstalled = true;

    previousMessageHandler = qInstallMessageHandler(&AppLogger::handleQtMessage);

    // The handler in place before is captured here and still called after logging. Without one,
    // the message goes to standard error so that it also shows outside the log.
    engine::setUiErrorHandler(
        [previous = engine::uiErrorHandler()](const engine::ErrorReport &report) {
            QString message = QString::fromStdString(report.message);
            if (!report.context.empty())
                message += QStringLiteral(" (%1)").arg(QString::fromStdString(report.context));
            instance().error(QStringLiteral("UI"), message, std::nullopt,
                             QString::fromStdString(report.stackTrace));
            if (previous)
                previous(report);
            else
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        });

    engine::setAsyncErrorHandler([](const engine::ErrorReport &report) {
        instance().error(QStringLiteral("RUNTIME"), QString::fromStdString(report.message),
                         std::nullopt, QString::fromStdString(report.stackTrace));
        return false; // the run time still reports it its own way
    });

    info(QStringLiteral("APP"), QStringLiteral("Sistema iniciado (%1)").arg(platformName()));
}

std::optional<AppLogEntry> AppLogger::lastEntry() const
{
    if (m_entries.empty())
        return std::nullopt;
    return m_entries.back();
}

std::optional<AppLogEntry> AppLogger::lastErrorEntry() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->level == AppLogLevel::error || it->level == AppLogLevel::warning)
            return *it;
    }
    return std::nullopt;
}

QString AppLogger::lastLineText() const
{
    const auto last = lastEntry();
    return last ? last->formattedLine() : QStringLiteral("Nenhum registro até o momento.");
}

QDateTime AppLogger::now() const
{
    return toLocalDateTime(m_clock());
}

QString AppLogger::buildRawSupportSummary(const SupportContext &context) const
{
    QStringList lines{versionLine()};
    if (!context.branchName.value_or(QString()).isEmpty())
        lines.append(branchLine(context));
    if (!context.userEmail.value_or(QString()).isEmpty())
        lines.append(userLine(context));
    // The size is checked first because stepping back 25 from the end of a shorter list would pass
    // its beginning. With 300 entries the summary starts at index 275, with 10 at index 0.
    const auto newest = m_entries.size() > supportSummaryEntries
                            ? m_entries.end() - supportSummaryEntries
                            : m_entries.begin();
    for (auto it = newest; it != m_entries.end(); ++it)
        lines.append(it->formattedLine());
    return lines.join(u'\n').trimmed();
}

QString AppLogger::buildSupportClipboardSummary(const SupportContext &context) const
{
    return QStringLiteral("[Pellacorda Suporte v%1]\nCódigo: %2")
        .arg(QLatin1String(appVersionText),
             encodeDiagnosticPayload(buildRawSupportSummary(context)));
}

QString AppLogger::buildFullLogContent(const SupportContext &context) const
{
    QStringList lines{QStringLiteral("ts=") + timestampText(now()), versionLine()};
    // Tests whether the part is known, not whether it has text: an empty e-mail still gives
    // "user=***" here, while buildRawSupportSummary leaves the line out.
    if (context.branchName)
        lines.append(branchLine(context));
    if (context.userEmail)
        lines.append(userLine(context));
    // Only the current file is read, so right after a rollover the export holds just the lines
    // written since.
    const QString file = readLogFile(logFile());
    if (!file.isEmpty()) {
        lines.append(file);
    } else {
        for (const AppLogEntry &entry : m_entries)
            lines.append(entry.formattedLine());
    }
    return lines.join(u'\n').trimmed();
}

QString AppLogger::buildDiagnosticExportFile(const SupportContext &context) const
{
    return QStringLiteral("PELLACORDA-LOG-FILE-V1\nData: %1\nPayload:\n%2\n")
        .arg(timestampText(now()), encodeDiagnosticPayload(buildFullLogContent(context)));
}

QString AppLogger::diagnosticExportFileName() const
{
    const QDateTime time = now();
    return QStringLiteral("pellacorda_logs_%1%2_%3.log")
        .arg(time.date().year())
        .arg(time.toString(QStringLiteral("MMdd")), time.toString(QStringLiteral("HHmm")));
}

QString AppLogger::encodeDiagnosticPayload(const QString &text)
{
    // The namespace must be spelled out: inside the class, the member of the same name hides the
    // two-argument function.
    return pellacorda::encodeDiagnosticPayload(text, AppConfig::diagnosticScramblingKey());
}

QString AppLogger::logDirectory()
{
    // The first of these that is not empty is used, so an APPDATA variable decides the place on
    // whatever platform sets it.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = AppPaths::applicationDataFolder();
    const QString folder = QDir(base).filePath(QStringLiteral("Pellacorda/logs"));
    // Runs on each call, and so before each append, which brings the folder back if it was deleted
    // while the program ran.
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

QString AppLogger::logFile()
{
    return QDir(logDirectory()).filePath(QStringLiteral("app.log"));
}

void AppLogger::appendToDiskSafe(const QString &line)
{
    // Failures stay silent: reporting them would log again. The entry is kept in memory and the
    // next one tries the file anew.
    const QString path = logFile();
    const QFileInfo current(path);
    // The size is tested before the new line is added, so a file can pass the limit by its last
    // line. The old backup is removed first because QFile::rename does not overwrite; if the
    // rename fails, lines go on being added to the same file.
    if (current.exists() && current.size() >= rotationSize) {
        const QString previous = QDir(current.absolutePath()).filePath(QStringLiteral("app.1.log"));
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write((line + u'\n').toUtf8());
}

} // namespace pellacorda
