/*
 * Builds the connection dialog and passes what is typed in it to the sync provider, which holds
 * the configuration and the session. The constructor lays out the widgets and ties the provider's
 * change signal to refresh(), which redraws the status box, the error line and the login button
 * from the provider's current state. Both buttons go through saveUrl(): saving closes the dialog
 * on success, while logging in goes on to authenticate. The only state kept here is the text of a
 * refused address, which takes precedence over the provider's own last error.
 */
#include "features/sync/ui/sync_settings_dialog.h"

#include "core/config/app_config.h"
#include "core/domain/errors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/tinted_box.h"
#include "features/auth/application/auth_provider.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/ui/sync_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Adds a caption and its field to `layout` and returns the field. `parent` has to be the widget
// that `layout` arranges, so the address field passes the collapsible section's content and not
// the dialog. Only the field gets an object name.
QLineEdit *
labelledField(QVBoxLayout *layout, const QString &label, const QString &name, QWidget *parent)
{
    auto *caption = new QLabel(label, parent);
    setThemeRole(caption, ThemeRole::fieldLabel);
    layout->addWidget(caption);
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    layout->addWidget(field);
    return field;
}

// The e-mail the dialog offers: the cloud account's, else the signed-in user's.
QString knownEmail(ProviderTree &providers, const SyncProvider &sync)
{
    // An account address that is present but empty counts as missing, so the signed-in user's
    // address still gets its turn.
    if (sync.connectedEmail() && !sync.connectedEmail()->isEmpty())
        return *sync.connectedEmail();
    // Looked up with find() and tested, so with no auth provider or nobody signed in the field
    // simply starts empty.
    const AuthProvider *auth = providers.find<AuthProvider>();
    return auth && auth->user() ? auth->user()->userEmail : QString();
}

} // namespace

QCoro::Task<> SyncSettingsDialog::show(ProviderTree &providers, QWidget *parent)
{
    // The function is a local of this coroutine, so it and the references it captures stay alive
    // until the awaited call has finished. The dialog is only constructed if
    // openForAdministrator() calls it.
    const std::function<QDialog *()> create = [&providers, parent] {
        return new SyncSettingsDialog(providers, parent);
    };
    co_await openForAdministrator(providers, parent, create);
}

// The email, password and address fields are not in the initialiser list because labelledField()
// creates them in the body, in the order they appear on screen.
SyncSettingsDialog::SyncSettingsDialog(ProviderTree &providers, QWidget *parent)
    : QDialog(parent)
    , m_sync(providers.read<SyncProvider>())
    , m_status(new TintedBox(this))
    , m_error(new QLabel(this))
    , m_saveUrl(new QPushButton(QStringLiteral("Salvar URL"), this))
    , m_login(new BusyButton(QStringLiteral("Conectar Conta"), this))
{
    const QString title = QStringLiteral("Configurações de Conexão");
    setObjectName(QStringLiteral("sync_settings_dialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(dialogWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("network"), SyncTint::connected).pixmap(24, 24));
    titleRow->addWidget(icon);
    auto *titleText = new QLabel(title, this);
    setTextRole(titleText, TextRole::titleLarge);
    titleRow->addWidget(titleText, 1);
    QToolButton *close = syncIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("close_sync_settings_button"));
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    m_status->setObjectName(QStringLiteral("connection_status_box"));
    m_status->title()->setObjectName(QStringLiteral("connection_status_text"));
    m_status->subtitle()->setObjectName(QStringLiteral("branch_owner_status_text"));
    layout->addWidget(m_status);

    auto *account = new QLabel(QStringLiteral("Conectar Conta Pellacorda"), this);
    setTextRole(account, TextRole::titleMedium);
    layout->addWidget(account);
    m_email = labelledField(layout, QStringLiteral("E-mail do Pellacorda"),
                            QStringLiteral("sync_email_field"), this);
    // Filled in once, here. refresh() leaves the three input fields alone, so a change in the
    // provider cannot overwrite what is being typed.
    m_email->setText(knownEmail(providers, m_sync));
    m_password =
        labelledField(layout, QStringLiteral("Senha"), QStringLiteral("sync_password_field"), this);
    m_password->setEchoMode(QLineEdit::Password);

    auto *advanced =
        new SyncCollapsibleSection(QStringLiteral("Configuração avançada do servidor"),
                                   QStringLiteral("sync_server_advanced_section"),
                                   QStringLiteral("sync_server_advanced_toggle"), this);
    auto *urlLayout = new QVBoxLayout(advanced->content());
    urlLayout->setContentsMargins(0, 0, 0, 0);
    m_url = labelledField(urlLayout, QStringLiteral("URL do Servidor Pellacorda"),
                          QStringLiteral("api_url_field"), advanced->content());
    m_url->setPlaceholderText(AppConfig::defaultBackendBaseUrl());
    // Starts from the address in use. saveUrl() reads this field on every login too, even while
    // the section is collapsed, so an untouched field hands the same address back.
    m_url->setText(m_sync.config().baseUrl());
    layout->addWidget(advanced);

    m_error->setObjectName(QStringLiteral("sync_auth_error_text"));
    m_error->setWordWrap(true);
    setTextRole(m_error, TextRole::bodySmall);
    setThemeRole(m_error, ThemeRole::errorText);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveUrl->setObjectName(QStringLiteral("save_sync_url_button"));
    setButtonKind(m_saveUrl, ButtonKind::outlined);
    m_login->setObjectName(QStringLiteral("sync_login_button"));
    m_login->setIcon(appIcon(QStringLiteral("login"), Qt::white));
    setButtonKind(m_login, ButtonKind::filled);
    buttons->addWidget(m_saveUrl);
    buttons->addWidget(m_login);
    layout->addLayout(buttons);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_saveUrl, &QPushButton::clicked, this, &SyncSettingsDialog::handleSaveUrl);
    // handleLogin() is a coroutine and a signal has nobody to await its task, so it is run
    // detached.
    connect(m_login, &QPushButton::clicked, this, [this] { runDetached(handleLogin()); });
    connect(&m_sync, &ChangeNotifier::changed, this, &SyncSettingsDialog::refresh);
    // The signal reports later changes only; this call gives the status box, the error and the
    // button their first state.
    refresh();
}

// Redraws from scratch everything that depends on the provider, so it may be called at any time
// and any number of times.
void SyncSettingsDialog::refresh()
{
    const bool connected = m_sync.config().isConfigured();
    m_status->setTint(connected ? SyncTint::success : SyncTint::warning,
                      connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"));
    m_status->title()->setText(connected ? QStringLiteral("Conectado à nuvem (Token ativo)")
                                         : QStringLiteral("Modo Desconectado / 100% Offline"));
    const bool hasBranch = m_sync.config().branchOwnerId().has_value();
    // The branch line is shown only while connected. Connected without a branch owner, it reads
    // "Nenhuma filial ativa encontrada" in the warning colour.
    m_status->subtitle()->setVisible(connected);
    m_status->subtitle()->setText(hasBranch ? QStringLiteral("Filial: configurada")
                                            : QStringLiteral("Nenhuma filial ativa encontrada"));
    // The empty style sheet matters: it removes the warning colour left by an earlier refresh once
    // a branch is found.
    m_status->subtitle()->setStyleSheet(
        hasBranch ? QString() : QStringLiteral("color: %1;").arg(SyncTint::warning.name()));

    // A refused address comes first because it concerns what was just typed; the provider's last
    // error shows again once an address is accepted.
    const QString error = !m_urlError.isEmpty() ? m_urlError : m_sync.lastError().value_or("");
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // Follows the provider's status and not this dialog's own login, so work started elsewhere
    // also shows the button as busy.
    m_login->setBusy(m_sync.status() == SyncStatusState::inProgress);
    // The branch line and the error line come and go, so the height is fitted again.
    adjustSize();
}

bool SyncSettingsDialog::saveUrl()
{
    // An address the sync refuses (plain HTTP to another computer) is not taken, and the
    // credentials are not sent anywhere.
    try {
        // The message is cleared only after updateConfig() returns; if it throws, the catch
        // replaces the message, so an empty m_urlError means the last address was accepted.
        m_sync.updateConfig(m_url->text().trimmed());
        m_urlError.clear();
    } catch (const std::exception &refusal) {
        m_urlError = displayTextOf(refusal);
    }
    // The refusal text belongs to the dialog and not to the provider, so it has to be shown by an
    // explicit refresh.
    refresh();
    return m_urlError.isEmpty();
}

void SyncSettingsDialog::handleSaveUrl()
{
    // After a refusal the dialog stays open with the error visible and the text still there to
    // correct.
    if (saveUrl())
        accept();
}

QCoro::Task<> SyncSettingsDialog::handleLogin()
{
    // The address is saved first so that the login goes to the server now in the field.
    if (!saveUrl())
        co_return;
    const QString email = m_email->text().trimmed();
    // Taken exactly as typed, unlike the e-mail, since spaces may be part of a password.
    const QString password = m_password->text();
    // With either one blank no request is made and no message appears, but the address saved above
    // stays in force.
    if (email.isEmpty() || password.isEmpty())
        co_return;
    // The dialog can be destroyed while the request runs. The guarded pointer turns null then, and
    // it must be tested before `this` is used again.
    QPointer<SyncSettingsDialog> self(this);
    const bool connected = co_await m_sync.authenticateApi(email, password);
    // Only success is announced here; a failed login reaches the user through the provider's last
    // error in refresh().
    if (self && connected)
        showSnackBar(this, QStringLiteral("Autenticado com sucesso no Pellacorda Cloud!"),
                     {SnackBarKind::success});
}

} // namespace pellacorda
