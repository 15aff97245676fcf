#pragma once

#include "core/utils/clock.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace pellacorda {

class AppLocalizations;
class BusyButton;
class LargeTextView;
class ProviderTree;
class SyncProvider;
enum class SalesExportFormat;
class TintedBox;

// "Painel de Sincronização & Integração": whether this computer is connected to the cloud
// account, the sales waiting to be sent and those that cannot be yet, a sync run on demand, and
// the sales exported as JSON or CSV text and a catalog imported from pasted JSON. It only shows
// and forwards: the work is the sync provider's.
class SyncPanelDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 580;
    // The export preview's height, and the least it is given on a short screen.
    static constexpr int previewHeight = 120;
    static constexpr int previewMinimumHeight = 64;

    SyncPanelDialog(ProviderTree &providers,
                    Clock clock = systemClock(),
                    QWidget *parent = nullptr);

    // For administrators only: anyone else sees the refusal in a snack bar over `parent`.
    // Completes when the panel has closed.
    static QCoro::Task<> show(ProviderTree &providers, QWidget *parent);
    using QDialog::show;

    QCoro::Task<> handleSyncAll();
    QCoro::Task<> handleExportJson();
    QCoro::Task<> handleExportCsv();
    QCoro::Task<> handleImportDialog();

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void fitToScreen();
    void setFeedback(const QString &text, bool failure);
    QString translated(const QString &text) const;
    // Shows the export's text, unless a later export was started meanwhile.
    QCoro::Task<> handleExport(SalesExportFormat format);

    ProviderTree &m_providers;
    SyncProvider &m_sync;
    const AppLocalizations *m_texts;
    Clock m_clock;
    std::optional<QString> m_feedbackMessage;
    bool m_feedbackIsFailure = false;
    std::optional<QString> m_exportedContent;
    quint64 m_latestExport = 0;

    QLabel *m_paymentMappingWarning;
    QLabel *m_surchargeWarning;
    TintedBox *m_status;
    QPushButton *m_reconnect;
    TintedBox *m_pending;
    BusyButton *m_syncNow;
    QLabel *m_cancellationWarning;
    QLabel *m_waitingWarning;
    TintedBox *m_feedback;
    LargeTextView *m_preview;
};

// Asks for a catalog to paste; none when cancelled.
QCoro::Task<std::optional<QString>> askCatalogJson(QWidget *parent);

} // namespace pellacorda
