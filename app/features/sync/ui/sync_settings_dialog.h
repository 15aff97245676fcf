#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace pellacorda {

class BusyButton;
class ProviderTree;
class SyncProvider;
class TintedBox;

// "Configurações de Conexão": signs this computer in to the cloud account with an e-mail and a
// password and sets the backend's address. The session work is the sync provider's; the
// password is never prefilled nor kept.
class SyncSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 480;

    explicit SyncSettingsDialog(ProviderTree &providers, QWidget *parent = nullptr);

    // For administrators only: anyone else sees the refusal in a snack bar over `parent`.
    // Completes when the dialog has closed.
    static QCoro::Task<> show(ProviderTree &providers, QWidget *parent);
    using QDialog::show;

    void handleSaveUrl();
    QCoro::Task<> handleLogin();

private:
    void refresh();
    // The address field goes to the sync; a refusal shows as the dialog's error. False then.
    bool saveUrl();

    SyncProvider &m_sync;
    TintedBox *m_status;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QLineEdit *m_url;
    QLabel *m_error;
    QPushButton *m_saveUrl;
    BusyButton *m_login;
    QString m_urlError;
};

} // namespace pellacorda
