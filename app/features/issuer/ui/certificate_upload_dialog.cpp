/*
 * Shows the digital certificate held in the cloud and lets the user send a new one with its
 * password. The work is done by three detached coroutines: loadCurrent runs once the event loop is
 * reached, pickFile and submit on clicks. They change member state and call refresh, which turns
 * that state into what the widgets show. After its await each one stops if the dialog is gone or
 * m_closed is set. done wipes the password and the file before the dialog closes.
 */
#include "features/issuer/ui/certificate_upload_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/utils/unicode_text.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/file_picker.h"
#include "core/widgets/tinted_box.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/issuer/application/issuer_cloud.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Marks success and a certificate still in date; errors and an expired one take the theme's error
// colour.
const QColor activeGreen = QColor::fromRgba(0xFF28A745);
const QString fileFilter = QStringLiteral("Certificado Digital A1 (.pfx, .p12) (*.pfx *.p12)");
const QString unreadableFile = QStringLiteral("Não foi possível ler o arquivo selecionado.");
const QString fileTooLarge =
    QStringLiteral("O arquivo selecionado excede o tamanho máximo de 25 KB.");

// The cloud when it holds a session, else none.
IssuerCloud *connectedCloud(ProviderTree &providers)
{
    // A cloud without a session counts as none, so callers have one pointer to test.
    IssuerCloud *cloud = providers.find<IssuerCloud>();
    return cloud && cloud->hasSession() ? cloud : nullptr;
}

QString kilobytes(qsizetype bytes)
{
    // One decimal, with a point in any locale: 1536 bytes give "1.5".
    return QString::number(double(bytes) / 1024.0, 'f', 1);
}

// Long runs without blanks (a backend's token, a file name) may break anywhere in a banner.
QString wrappable(QString text)
{
    // A zero-width space goes in after each 24 characters that another non-blank follows. A run of
    // 50 gets breaks after 24 and 48; a run of exactly 24 gets none.
    static const QRegularExpression longRun(QStringLiteral("(\\S{24})(?=\\S)"));
    return text.replace(longRun, QStringLiteral("\\1") + QChar(0x200B));
}

// The box starts hidden, and refresh shows it once there is a text for it. The text can be
// selected, so an error can be copied.
TintedBox *banner(const QString &name, const QColor &colour, const QString &icon, QWidget *parent)
{
    auto *box = new TintedBox(parent);
    box->setObjectName(name);
    box->setTint(colour, icon);
    box->title()->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    box->title()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->subtitle()->hide();
    box->hide();
    return box;
}

} // namespace

// The codes are searched for inside the text because they may come with other words around them:
// "400: ERROR_BRANCH_NOT_FOUND" still gives the third message. The first match wins, and anything
// else lands in the general sentence.
QString certificateUploadFailureText(const QString &failure)
{
    if (failure.contains(QStringLiteral("ERROR_CERTIFICATE_TOO_LARGE")))
        return QStringLiteral("O arquivo .pfx excede o tamanho máximo de 25 KB.");
    if (failure.contains(QStringLiteral("ERROR_CERTIFICATE_INVALID_PASSWORD")))
        return QStringLiteral("Senha do certificado incorreta ou arquivo .pfx inválido.");
    if (failure.contains(QStringLiteral("ERROR_BRANCH_NOT_FOUND")))
        return QStringLiteral(
            "Cadastre e sincronize os dados do Emitente antes de enviar o certificado.");
    // The text may carry the backend's own words: one line, and never a wall of them.
    return QStringLiteral("Não foi possível enviar o certificado (%1).")
        .arg(printableExcerpt(failure, 200));
}

QCoro::Task<> CertificateUploadDialog::show(ProviderTree &providers,
                                            QWidget *parent,
                                            std::unique_ptr<FilePicker> files)
{
    // The parent is widened to its top-level window, so any widget inside that window may be
    // passed; null gives a dialog without a parent.
    auto *dialog = new CertificateUploadDialog(providers, std::move(files), systemClock(),
                                               parent ? parent->window() : nullptr);
    co_await awaitDialogOutcome(dialog);
}

// A null picker is replaced by the desktop one, so m_files can be used without a check later. The
// widgets get the dialog as parent and are deleted with it. The clock serves to tell whether the
// certificate has expired.
CertificateUploadDialog::CertificateUploadDialog(ProviderTree &providers,
                                                 std::unique_ptr<FilePicker> files,
                                                 Clock clock,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_providers(providers)
    , m_files(files ? std::move(files) : std::make_unique<DesktopFilePicker>())
    , m_clock(std::move(clock))
    , m_loading(new QProgressBar(this))
    , m_statusCard(new TintedBox(this))
    , m_errorBanner(banner(QStringLiteral("certificate_error_banner"),
                           ApplicationTheme::current().colors.error,
                           QStringLiteral("error"),
                           this))
    , m_successBanner(banner(QStringLiteral("certificate_success_banner"),
                             activeGreen,
                             QStringLiteral("check_circle"),
                             this))
    , m_pickFile(new QPushButton(this))
    , m_password(new QLineEdit(this))
    , m_togglePassword(new QAction(this))
    , m_dismiss(new QToolButton(this))
    , m_openWeb(new QPushButton(QStringLiteral("Configurar no Site"), this))
    , m_close(new QPushButton(QStringLiteral("Fechar"), this))
    , m_submit(new BusyButton(QStringLiteral("Enviar Certificado"), this))
{
    const QString title = QStringLiteral("Certificado Digital A1 (.pfx)");
    setObjectName(QStringLiteral("certificate_upload_dialog"));
    setWindowTitle(title);
    setFixedWidth(dialogWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    auto *shield = new QLabel(this);
    shield->setPixmap(appIcon(QStringLiteral("shield"), BrandColors::secondaryBlue).pixmap(26, 26));
    titleRow->addWidget(shield);
    auto *titleText = new QLabel(title, this);
    setTextRole(titleText, TextRole::titleLarge);
    titleRow->addWidget(titleText, 1);
    m_dismiss->setObjectName(QStringLiteral("certificate_close_icon_button"));
    m_dismiss->setToolTip(QStringLiteral("Fechar"));
    m_dismiss->setAutoRaise(true);
    titleRow->addWidget(m_dismiss);
    layout->addLayout(titleRow);

    m_loading->setObjectName(QStringLiteral("certificate_loading_indicator"));
    // Equal limits of 0 make Qt show a busy bar without a percentage, as the length of the fetch
    // is not known.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(6);
    layout->addWidget(m_loading);

    m_statusCard->setObjectName(QStringLiteral("certificate_active_card"));
    m_statusCard->title()->setObjectName(QStringLiteral("certificate_status_text"));
    m_statusCard->subtitle()->setObjectName(QStringLiteral("certificate_details_text"));
    m_statusCard->hide();
    layout->addWidget(m_statusCard);

    layout->addWidget(m_errorBanner);
    layout->addWidget(m_successBanner);

    m_pickFile->setObjectName(QStringLiteral("certificate_pick_file_button"));
    m_pickFile->setIcon(appIcon(QStringLiteral("upload"), BrandColors::secondaryBlue));
    m_pickFile->setMinimumHeight(44);
    setButtonKind(m_pickFile, ButtonKind::outlined);
    layout->addWidget(m_pickFile);

    auto *caption = new QLabel(QStringLiteral("Senha do Certificado Digital *"), this);
    setThemeRole(caption, ThemeRole::fieldLabel);
    layout->addWidget(caption);
    m_password->setObjectName(QStringLiteral("certificate_password_input"));
    m_password->setEchoMode(QLineEdit::Password);
    // 8226 is the code of the round bullet that masks each character.
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    m_togglePassword->setObjectName(QStringLiteral("certificate_password_visibility_button"));
    m_password->addAction(m_togglePassword, QLineEdit::TrailingPosition);
    layout->addWidget(m_password);
    layout->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    m_openWeb->setObjectName(QStringLiteral("certificate_open_web_button"));
    setButtonKind(m_openWeb, ButtonKind::outlined);
    buttons->addWidget(m_openWeb);
    buttons->addStretch(1);
    m_close->setObjectName(QStringLiteral("certificate_close_button"));
    setButtonKind(m_close, ButtonKind::outlined);
    buttons->addWidget(m_close);
    m_submit->setObjectName(QStringLiteral("certificate_upload_submit"));
    m_submit->setIcon(appIcon(QStringLiteral("cloud_upload"), Qt::white));
    // The same label in both states keeps the caption unchanged while an upload runs.
    m_submit->setBusyLabel(m_submit->label());
    setButtonKind(m_submit, ButtonKind::filled);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);
    // Enter in the password field sends; it never opens the file dialog.
    for (QPushButton *button : {m_pickFile, m_openWeb, m_close})
        button->setAutoDefault(false);
    m_submit->setDefault(true);

    connect(m_dismiss, &QToolButton::clicked, this, [this] { done(closedByItsButton); });
    connect(m_close, &QPushButton::clicked, this, [this] { done(closedByItsButton); });
    // A click handler cannot await, so the coroutine runs detached and must itself find out
    // whether the dialog is still there.
    connect(m_pickFile, &QPushButton::clicked, this, [this] { runDetached(pickFile()); });
    connect(m_submit, &QPushButton::clicked, this, [this] { runDetached(submit()); });
    connect(m_openWeb, &QPushButton::clicked, this,
            [this] { WebPortalLauncher::open(this, QStringLiteral("/digital-certificate")); });
    // Only the echo mode changes; the typed text stays. The icon and tooltip depend on that mode,
    // so they are set again.
    connect(m_togglePassword, &QAction::triggered, this, [this] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password
                                    ? QLineEdit::Normal
                                    : QLineEdit::Password);
        paintIcons();
    });
    paintIcons();
    refresh();
    // The summary is read once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { runDetached(loadCurrent()); });
}

CertificateUploadDialog::~CertificateUploadDialog() = default;

void CertificateUploadDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

void CertificateUploadDialog::paintIcons()
{
    // Line icons in the text colour, drawn again when the theme changes.
    const QColor text = palette().color(QPalette::WindowText);
    m_dismiss->setIcon(appIcon(QStringLiteral("close"), text));
    // Icon and tooltip tell what a click would do, not the present state: a hidden password gets
    // "visibility" and "Mostrar senha".
    const bool hidden = m_password->echoMode() == QLineEdit::Password;
    m_togglePassword->setIcon(
        appIcon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), text));
    m_togglePassword->setToolTip(hidden ? QStringLiteral("Mostrar senha")
                                        : QStringLiteral("Ocultar senha"));
}

// Escape and the window's own close button arrive here too, through QDialog::reject, so no way of
// closing skips the wipe. m_closed makes a coroutine that resumes later drop its result even while
// the object still exists.
void CertificateUploadDialog::done(int result)
{
    forgetSecrets();
    m_closed = true;
    QDialog::done(result);
}

void CertificateUploadDialog::forgetSecrets()
{
    // setText, unlike clear, also drops the field's undo history.
    m_password->setText(QString());
    // Bytes and name go together; refresh then puts the button back to its "Selecionar arquivo"
    // label.
    m_fileBytes.clear();
    m_fileName.reset();
    refresh();
}

QCoro::Task<> CertificateUploadDialog::loadCurrent()
{
    // The await may outlast the dialog, so no member may be touched after it until self has been
    // tested. m_closed covers a dialog that is closed but not deleted yet.
    QPointer<CertificateUploadDialog> self(this);
    std::optional<DigitalCertificateInfo> current;
    if (IssuerCloud *cloud = connectedCloud(m_providers)) {
        try {
            current = co_await cloud->fetchDigitalCertificate();
        } catch (const std::exception &) {
            // Without a summary the card stays away; sending still works.
        }
    }
    if (!self || m_closed)
        co_return;
    // An empty result leaves the member alone, since an upload that finished during the fetch may
    // already have filled it.
    if (current)
        m_currentCertificate = current;
    // Reached after a failure or without a session as well; otherwise the bar would keep running
    // and hold back the status card.
    m_isLoadingCurrent = false;
    refresh();
}

QCoro::Task<> CertificateUploadDialog::pickFile()
{
    // Old messages go before the picker opens, so they are gone even if no file is chosen.
    m_errorText.clear();
    m_successText.clear();
    refresh();
    QPointer<CertificateUploadDialog> self(this);
    std::optional<QString> path;
    // The handler only notes the failure, because the members may not be used before the check
    // that the dialog still exists.
    bool failed = false;
    try {
        path = co_await m_files->pickFile(this, fileFilter);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || m_closed)
        co_return;
    // With neither a failure nor a path nothing changes, and a file picked earlier stays selected.
    if (failed) {
        m_errorText = unreadableFile;
        refresh();
    } else if (path) {
        applyPickedFile(*path);
    }
}

void CertificateUploadDialog::applyPickedFile(const QString &path)
{
    const QFileInfo info(path);
    // dropFile separates two outcomes: a file over the limit also clears the earlier choice, while
    // an unreadable one leaves it in place.
    const auto refuse = [this](const QString &text, bool dropFile) {
        if (dropFile) {
            m_fileBytes.clear();
            m_fileName.reset();
        }
        m_errorText = text;
        refresh();
    };
    // Turns away a directory as well as a path that no longer exists.
    if (!info.isFile())
        return refuse(unreadableFile, false);
    // Measured before opening, so a huge file is not read into memory. A file of exactly
    // maxFileBytes passes.
    if (info.size() > maxFileBytes)
        return refuse(fileTooLarge, true);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(unreadableFile, false);
    // One byte more than allowed tells a file that grew since it was measured.
    QByteArray bytes = file.read(maxFileBytes + 1);
    // A failed read may just return fewer bytes, so the error state has to be asked for; without
    // this a truncated certificate could be kept and sent.
    if (file.error() != QFileDevice::NoError)
        return refuse(unreadableFile, false);
    if (bytes.size() > maxFileBytes)
        return refuse(fileTooLarge, true);
    // Name and content are replaced together and only after every check, so the label cannot name
    // a file whose bytes were refused.
    m_fileName = info.fileName();
    m_fileBytes = std::move(bytes);
    m_errorText.clear();
    refresh();
}

QCoro::Task<> CertificateUploadDialog::submit()
{
    // A second call while an upload is awaited ends here, so one dialog sends one certificate at a
    // time.
    if (m_isSubmitting)
        co_return;
    // The copy stays in the coroutine, so typing in the field during the upload does not change
    // what is sent.
    const QString password = m_password->text();
    IssuerCloud *cloud = connectedCloud(m_providers);
    // Only the first unmet condition is reported: with no file and no password, the user is asked
    // for the file. A picked file of zero bytes counts as no file.
    QString refusal;
    if (m_fileBytes.isEmpty())
        refusal = QStringLiteral("Selecione o arquivo .pfx do certificado.");
    else if (password.isEmpty())
        refusal = QStringLiteral("Informe a senha do certificado digital.");
    else if (!cloud)
        refusal =
            QStringLiteral("Conecte sua conta na nuvem antes de enviar o certificado digital.");
    if (!refusal.isEmpty()) {
        m_errorText = refusal;
        refresh();
        co_return;
    }
    // Set after the refusals, so none of their early returns leaves the dialog busy, and before
    // the await, so the guard at the top already holds while the upload runs.
    m_isSubmitting = true;
    m_errorText.clear();
    m_successText.clear();
    refresh();

    QPointer<CertificateUploadDialog> self(this);
    std::optional<DigitalCertificateInfo> answer;
    // Filled in the handler and shown only after the check below, as the dialog may be gone by
    // then.
    QString failure;
    try {
        QString fileName = m_fileName.value_or(QStringLiteral("certificado.pfx"));
        answer =
            co_await cloud->uploadDigitalCertificate(m_fileBytes, std::move(fileName), password);
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    if (!self || m_closed)
        co_return;
    // Cleared after success and failure alike; otherwise the buttons would stay disabled.
    m_isSubmitting = false;
    if (answer) {
        // The answer becomes the card's content without another fetch. The password is dropped
        // while the file stays picked; after a failure both stay, so the user can try again.
        m_currentCertificate = answer;
        m_successText = QStringLiteral("Certificado Digital A1 enviado e validado com sucesso!");
        m_password->setText(QString());
    } else {
        m_errorText = certificateUploadFailureText(failure);
    }
    refresh();
}

// Works out the whole display from the members, so it may be called after any change and as often
// as needed. A change to a member shows only once this has run.
void CertificateUploadDialog::refresh()
{
    m_loading->setVisible(m_isLoadingCurrent);
    // Waits for the first load to end, even if an upload has already supplied a certificate.
    m_statusCard->setVisible(!m_isLoadingCurrent && m_currentCertificate.has_value());
    if (m_currentCertificate) {
        // Judged against the clock at each refresh, so a certificate that expires while the dialog
        // is open turns red only at the next one.
        const bool expired = m_currentCertificate->isExpired(m_clock);
        const QColor tint = expired ? ApplicationTheme::current().colors.error : activeGreen;
        m_statusCard->setTint(tint,
                              expired ? QStringLiteral("warning") : QStringLiteral("check_circle"));
        m_statusCard->title()->setText(expired ? QStringLiteral("Certificado Expirado")
                                               : QStringLiteral("Certificado Ativo na Nuvem"));
        m_statusCard->title()->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name()));
        // The expiry line is added only when a date is known; otherwise the card names just the
        // issuer.
        QStringList details{QStringLiteral("Emissor: ") + m_currentCertificate->issuerName};
        if (m_currentCertificate->expiryDate)
            details.append(QStringLiteral("Validade: ") +
                           toLocalDateTime(*m_currentCertificate->expiryDate)
                               .toString(QStringLiteral("dd/MM/yyyy")));
        m_statusCard->subtitle()->setText(details.join(u'\n'));
    }
    // Only the error goes through wrappable, since it may hold long foreign words; the success
    // text is a fixed sentence.
    m_errorBanner->title()->setText(wrappable(m_errorText));
    m_errorBanner->setVisible(!m_errorText.isEmpty());
    m_successBanner->title()->setText(m_successText);
    m_successBanner->setVisible(!m_successText.isEmpty());

    // A file "loja.pfx" of 3584 bytes gives "Arquivo: loja.pfx (3.5 KB)".
    const QString label =
        m_fileName
            ? QStringLiteral("Arquivo: %1 (%2 KB)").arg(*m_fileName, kilobytes(m_fileBytes.size()))
            : QStringLiteral("Selecionar arquivo .pfx (máx. 25 KB)");
    // The tooltip keeps the full label, as the button may show a shortened one. Cutting in the
    // middle leaves the size at the end readable. The 48 equals the layout's two side margins of
    // 24 and has to follow them.
    m_pickFile->setToolTip(label);
    m_pickFile->setText(
        m_pickFile->fontMetrics().elidedText(label, Qt::ElideMiddle, dialogWidth - 48 - 64));
    // m_dismiss is not disabled here, so the dialog can still be closed during an upload; submit
    // then finds m_closed set and ignores the answer.
    m_pickFile->setEnabled(!m_isSubmitting);
    m_openWeb->setEnabled(!m_isSubmitting);
    m_close->setEnabled(!m_isSubmitting);
    m_submit->setBusy(m_isSubmitting);
    // The width is fixed, so this only fits the height to the banners and the card now shown.
    adjustSize();
}

} // namespace pellacorda
