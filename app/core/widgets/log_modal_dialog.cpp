/*
 * Shows the newest log line and the newest problem in a small dialog, and exports the log through
 * the clipboard or a file. Log changes, copies and saves all lead to refresh(), which derives
 * texts, icons and visibility from the logger and from m_copied, m_saving and m_statusMessage.
 * show() admits one dialog at a time through a file-local flag and completes when that dialog is
 * destroyed. Saving is a coroutine that may still be suspended when the dialog dies, so it keeps
 * what it needs in locals and checks the dialog before touching members again.
 */
#include "core/widgets/log_modal_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/app_paths.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"

#include <qcoro/qcorosignal.h>

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Set and cleared by show() alone, so a dialog constructed directly does not count as open here.
bool dialogOpen = false;

// The leading FF byte is the alpha, fully opaque. These colours reach the style sheets through
// QColor::name(), which gives "#0b1020" without alpha, so a translucent value here would still be
// painted opaque.
const QColor consoleBackground = QColor::fromRgba(0xFF0B1020);
const QColor consoleText = QColor::fromRgba(0xFFE2E8F0);
const QColor problemText = QColor::fromRgba(0xFFFF6B6B);
const QColor statusGreen = QColor::fromRgba(0xFF28A745);

// Suspends until the file dialog finishes instead of blocking in exec(). The path is taken by
// value because a coroutine may outlive its caller's arguments.
QCoro::Task<std::optional<QString>> askWithFileDialog(QWidget *parent, QString suggestedPath)
{
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent, QStringLiteral("Salvar logs"), suggestedPath,
                        QStringLiteral("Arquivo de log (*.log)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->open();
    QDialog *const shown = dialog.data();
    const int result = co_await qCoro(shown, &QDialog::finished);
    // The parent owns the dialog and may have deleted it during the wait, so the guarded pointer
    // is tested before any use.
    if (!dialog)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the dialog can still be asked for its files on the
    // next line.
    dialog->deleteLater();
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in any of
// the three steps leaves an existing file as it was. The chain stops at the first failure, whose
// reason goes into the exception.
void writeTextFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw GeneralError(
            QStringLiteral("Não foi possível gravar %1: %2").arg(path, file.errorString()));
}

QLabel *consoleLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    label->setFont(font);
    return label;
}

// The box starts without a parent and gets one when the caller adds it to a layout. The style rule
// selects by object name so that it does not spread to the label inside.
QFrame *consoleBox(const QString &name, QLabel *label)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                           .arg(name, consoleBackground.name()));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    // Also makes the label a child of the box, so hiding the box hides its text.
    layout->addWidget(label);
    return box;
}

// Replaces the label's whole style sheet, so refresh() can switch colours repeatedly. The
// transparent background lets the box's own colour show through.
void setTextColor(QLabel *label, const QColor &color)
{
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

} // namespace

bool LogModalDialog::isOpen()
{
    return dialogOpen;
}

QCoro::Task<> LogModalDialog::show(QWidget *parent, SupportContextReader readContext)
{
    if (dialogOpen)
        co_return;
    dialogOpen = true;
    // The guard lives in the coroutine's frame, so the flag is cleared when the wait ends and also
    // if building the dialog throws.
    const auto closed = qScopeGuard([] { dialogOpen = false; });
    auto *dialog = new LogModalDialog(std::move(readContext), {}, parent);
    // Without this, closing would merely hide the dialog: the wait for its destruction would go on
    // and the flag would block later calls.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Also ends when the parent takes the dialog with it.
    co_await untilDestroyed(dialog);
}

// An empty chooser is replaced by askWithFileDialog, so saveExportFile() can call it unchecked,
// while an empty reader is kept and handled in supportContext(). All widgets must exist before the
// closing refresh(), which uses them without null checks.
LogModalDialog::LogModalDialog(SupportContextReader readContext,
                               SaveLocationChooser chooseSaveLocation,
                               QWidget *parent)
    : QDialog(parent)
    , m_readContext(std::move(readContext))
    , m_chooseSaveLocation(chooseSaveLocation ? std::move(chooseSaveLocation)
                                              : SaveLocationChooser(askWithFileDialog))
{
    setObjectName(QStringLiteral("f12_log_modal_dialog"));
    setWindowTitle(QStringLiteral("Logs"));
    setMaximumWidth(560);
    setMinimumWidth(480);
    const ThemeData &theme = ApplicationTheme::current();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("terminal"), theme.colors.primary).pixmap(22, 22));
    auto *title = new QLabel(QStringLiteral("Logs"), this);
    setTextRole(title, TextRole::titleMedium);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("f12_log_close_button"));
    closeButton->setToolTip(QStringLiteral("Fechar"));
    closeButton->setIcon(appIcon(QStringLiteral("close"), theme.textMuted));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(closeButton);
    layout->addLayout(titleRow);

    m_lastLine = consoleLabel(QStringLiteral("f12_last_log_line_text"), this);
    layout->addWidget(consoleBox(QStringLiteral("f12_last_log_line_box"), m_lastLine));
    m_lastError = consoleLabel(QStringLiteral("f12_last_error_line_text"), this);
    setTextColor(m_lastError, problemText);
    // The box is kept as well as its label because refresh() hides the whole frame, not just the
    // text.
    m_lastErrorBox = consoleBox(QStringLiteral("f12_last_error_line_box"), m_lastError);
    layout->addWidget(m_lastErrorBox);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("f12_log_status_banner"));
    m_status->setWordWrap(true);
    setTextColor(m_status, statusGreen);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_downloadButton = new QPushButton(QStringLiteral("Baixar .log"), this);
    m_downloadButton->setObjectName(QStringLiteral("f12_download_log_file_button"));
    setButtonKind(m_downloadButton, ButtonKind::outlined);
    // A click handler cannot await, so the coroutine is started detached.
    connect(m_downloadButton, &QPushButton::clicked, this,
            [this] { runDetached(saveExportFile()); });
    m_copyButton = new QPushButton(this);
    m_copyButton->setObjectName(QStringLiteral("f12_copy_logs_button"));
    setButtonKind(m_copyButton, ButtonKind::filled);
    connect(m_copyButton, &QPushButton::clicked, this, &LogModalDialog::copySupportCode);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_copyButton);
    layout->addLayout(buttons);

    // The connection ends with the dialog. The direct call after it fills the widgets with what
    // was logged before the dialog existed.
    connect(&AppLogger::instance(), &ChangeNotifier::changed, this, &LogModalDialog::refresh);
    refresh();
}

// Calls the reader afresh each time, so a copy and a later export can carry different details.
// Without a reader the context is default-constructed.
SupportContext LogModalDialog::supportContext() const
{
    return m_readContext ? m_readContext() : SupportContext{};
}

void LogModalDialog::copySupportCode()
{
    const QString code = AppLogger::instance().buildSupportClipboardSummary(supportContext());
    QGuiApplication::clipboard()->setText(code);
    // Never reset, so the button reads "Copiado" until the dialog goes, even after a save replaces
    // the status message.
    m_copied = true;
    m_statusMessage = QStringLiteral("Código copiado para a área de transferência.");
    refresh();
}

// Takes a snapshot, asks for a place, writes the file and reports the outcome. The dialog may be
// destroyed while the user chooses; the file is still written if a path comes back.
QCoro::Task<> LogModalDialog::saveExportFile()
{
    // The button is disabled during a save, but this method is public and can be called again
    // directly.
    if (m_saving)
        co_return;
    const QPointer<LogModalDialog> self(this);
    // Read before m_saving is set: if the reader throws, the dialog is not left stuck in its
    // saving state.
    const SupportContext context = supportContext();
    m_saving = true;
    m_statusMessage.reset();
    refresh();

    const AppLogger &logger = AppLogger::instance();
    const QString fileName = logger.diagnosticExportFileName();
    // A copy held by this coroutine, because the member would vanish with the dialog while the
    // chooser is still suspended.
    const SaveLocationChooser choose = m_chooseSaveLocation;
    std::optional<QString> outcome;
    try {
        // Built before asking, so entries logged while the user picks a place are not in the file.
        const QString text = logger.buildDiagnosticExportFile(context);
        std::optional<QString> path;
        // Tells a chooser that failed from one that was cancelled. Both leave `path` empty, but
        // only the failure falls back to the log folder.
        bool asked = true;
        try {
            QString suggestedPath = QDir(AppPaths::documentsFolder()).filePath(fileName);
            path = co_await choose(this, std::move(suggestedPath));
        } catch (const std::exception &) {
            asked = false;
        }
        if (!asked) // no dialog to ask with: the file goes beside the logs
            path = QDir(AppLogger::logDirectory()).filePath(fileName);
        // A cancelled or blank choice writes nothing and leaves `outcome` empty, so no status line
        // appears.
        if (path && !path->trimmed().isEmpty()) {
            writeTextFile(*path, text);
            outcome = QStringLiteral("Arquivo salvo.");
        }
    } catch (const std::exception &) {
        outcome = QStringLiteral("Erro ao salvar arquivo.");
    }
    // From here on members are touched, which is allowed only while the dialog lives.
    if (!self)
        co_return;
    m_saving = false;
    m_statusMessage = outcome;
    refresh();
}

void LogModalDialog::refresh()
{
    const AppLogger &logger = AppLogger::instance();
    const ThemeData &theme = ApplicationTheme::current();
    const auto last = logger.lastEntry();
    m_lastLine->setText(logger.lastLineText());
    // Only an error turns the newest line red; a warning keeps the normal text colour.
    setTextColor(m_lastLine, last && last->level == AppLogLevel::error ? problemText : consoleText);

    const auto problem = logger.lastErrorEntry();
    // Avoids showing a problem twice. If an error is followed by an information line, both boxes
    // appear; if the error is itself the newest line, the second box stays hidden.
    const bool newestIsProblem =
        last && (last->level == AppLogLevel::error || last->level == AppLogLevel::warning);
    m_lastErrorBox->setVisible(problem && !newestIsProblem);
    m_lastError->setText(problem ? problem->formattedLine() : QString());

    m_status->setVisible(m_statusMessage.has_value());
    m_status->setText(m_statusMessage.value_or(QString()));

    m_downloadButton->setEnabled(!m_saving);
    m_downloadButton->setIcon(
        appIcon(m_saving ? QStringLiteral("hourglass") : QStringLiteral("download"),
                theme.outlinedButton.foreground));
    m_copyButton->setText(m_copied ? QStringLiteral("Copiado") : QStringLiteral("Copiar logs"));
    m_copyButton->setIcon(appIcon(m_copied ? QStringLiteral("check") : QStringLiteral("copy"),
                                  theme.filledButton.foreground));
    growToFitTexts();
}

// A window does not grow by itself for wrapped text: a status line or a longer newest line would
// otherwise take its height from the boxes above and cut their texts.
void LogModalDialog::growToFitTexts()
{
    // The first refresh() runs in the constructor, before the dialog is shown, when there is no
    // settled size to correct.
    if (!isVisible())
        return;
    // Applies pending changes first, so the height is computed from the new texts and the boxes
    // now visible. The window only grows: at 300 high, a need of 340 resizes it, while 260 leaves
    // it alone.
    layout()->activate();
    const int needed = heightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

} // namespace pellacorda
