#pragma once

#include "core/logging/app_logger.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace pellacorda {

// Reads what support should know of the shop at the moment a button is pressed.
using SupportContextReader = std::function<SupportContext()>;
// Asks where to save a file, suggesting `suggestedPath`: the chosen path, or none when the user
// cancels. Raises when it cannot ask.
using SaveLocationChooser =
    std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString suggestedPath)>;

// The diagnostics dialog: the newest log line and the newest problem, following the log live,
// and two ways to hand the log to support without showing it readable: a support code on the
// clipboard and an export file.
class LogModalDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over `parent` and completes when it closes. While one is open, another
    // call returns at once.
    static QCoro::Task<> show(QWidget *parent, SupportContextReader readContext = {});
    using QWidget::show;
    static bool isOpen();

    // Without a reader no shop details are known; without a chooser the system's save dialog asks.
    explicit LogModalDialog(SupportContextReader readContext = {},
                            SaveLocationChooser chooseSaveLocation = {},
                            QWidget *parent = nullptr);

    bool copied() const { return m_copied; }
    bool saving() const { return m_saving; }
    std::optional<QString> statusMessage() const { return m_statusMessage; }

    // "Copiar logs": the support code goes to the clipboard.
    void copySupportCode();
    // "Baixar .log": the export file goes where the user chooses.
    QCoro::Task<> saveExportFile();

private:
    SupportContext supportContext() const;
    void refresh();
    void growToFitTexts();

    SupportContextReader m_readContext;
    SaveLocationChooser m_chooseSaveLocation;
    bool m_copied = false;
    bool m_saving = false;
    std::optional<QString> m_statusMessage;

    QLabel *m_lastLine = nullptr;
    QWidget *m_lastErrorBox = nullptr;
    QLabel *m_lastError = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_copyButton = nullptr;
};

} // namespace pellacorda
