#pragma once

#include "features/nfce/application/nfce_config_sync.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace pellacorda {

class BusyButton;
class NfceCheckLine;

// The NFC-e status of the active branch: its fiscal preconditions, the parameters synchronised
// from the cloud (read only; they are kept on the web portal) and the synchronisation itself,
// which also runs once right after the dialog opens.
class NfceSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // True when the dialog was closed with its close button, none when dismissed otherwise.
    static QCoro::Task<std::optional<bool>> show(NfceSettingsServices services, QWidget *parent);
    using QDialog::show;

    explicit NfceSettingsDialog(NfceSettingsServices services, QWidget *parent = nullptr);

    // Ignored while one runs or once the dialog is no longer shown.
    QCoro::Task<> syncFromCloud();
    bool isSyncing() const { return m_syncing; }
    // The portal page the configure button opens: the certificate's while it is missing or
    // expired, else the NFC-e settings.
    QString portalPath() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    NfceSettingsServices m_with;
    bool m_syncing = false;
    bool m_started = false;
    std::optional<QString> m_error;
    std::optional<QString> m_success;
    std::optional<NfceConfig> m_config; // read by the last synchronisation

    QLabel *m_errorBanner;
    QLabel *m_successBanner;
    NfceCheckLine *m_fiscal;
    NfceCheckLine *m_certificate;
    NfceCheckLine *m_cloudConfig;
    QLabel *m_parameters;
    QLabel *m_danfe;
    QLabel *m_reason;
    QPushButton *m_portal;
    BusyButton *m_sync;
};

} // namespace pellacorda
