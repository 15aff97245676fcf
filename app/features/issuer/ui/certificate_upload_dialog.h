#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/digital_certificate_info.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QPushButton;

namespace pellacorda {

class BusyButton;
class FilePicker;
class ProviderTree;
class TintedBox;

// "Certificado Digital A1 (.pfx)": shows the certificate the backend holds for the active branch
// and sends a new .pfx or .p12 file with its password through `IssuerCloud`. The password
// lives only in its field, and the password and the file's bytes are dropped when the dialog
// closes.
class CertificateUploadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 maxFileBytes = 25000;
    static constexpr int dialogWidth = 520;

    // `files` none: the system's file dialog.
    explicit CertificateUploadDialog(ProviderTree &providers,
                                     std::unique_ptr<FilePicker> files = {},
                                     Clock clock = systemClock(),
                                     QWidget *parent = nullptr);
    ~CertificateUploadDialog() override;

    // Completes when the dialog has closed; it answers nothing.
    static QCoro::Task<>
    show(ProviderTree &providers, QWidget *parent, std::unique_ptr<FilePicker> files = {});
    using QDialog::show;

    QCoro::Task<> pickFile();
    QCoro::Task<> submit();
    // Takes the file at `path` when it is small enough, measured before a byte is read.
    void applyPickedFile(const QString &path);

    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> loadCurrent();
    void refresh();
    void paintIcons();
    void forgetSecrets();

    ProviderTree &m_providers;
    std::unique_ptr<FilePicker> m_files;
    Clock m_clock;

    bool m_isLoadingCurrent = true;
    bool m_isSubmitting = false;
    bool m_closed = false;
    std::optional<DigitalCertificateInfo> m_currentCertificate;
    std::optional<QString> m_fileName;
    QByteArray m_fileBytes;
    QString m_errorText;
    QString m_successText;

    QProgressBar *m_loading;
    TintedBox *m_statusCard;
    TintedBox *m_errorBanner;
    TintedBox *m_successBanner;
    QPushButton *m_pickFile;
    QLineEdit *m_password;
    QAction *m_togglePassword;
    QToolButton *m_dismiss;
    QPushButton *m_openWeb;
    QPushButton *m_close;
    BusyButton *m_submit;
};

// The banner text for a failed upload, from the failure's text without "Exception: ".
QString certificateUploadFailureText(const QString &failure);

} // namespace pellacorda
