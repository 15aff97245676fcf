/*
 * Builds the account form in code, checks it, and drives the registration through the
 * authentication state. The static show() opens the dialog and suspends until it finishes; a click
 * on the submit button runs handleRegister(), which validates, calls the provider, and either
 * accepts the dialog or puts the error in the banner. Inputs and their messages are tied together
 * by object name rather than by extra members. The registration spans several suspensions during
 * which the dialog can be destroyed, so what it needs afterwards is copied to locals first and
 * members are touched again only behind a QPointer check.
 */
#include "features/auth/ui/register_dialog.h"

#include "core/config/app_config.h"
#include "core/formatters/brazilian_phone.h"
#include "core/localization/app_localizations.h"
#include "core/localization/error_translator.h"
#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/local_data_switch.h"
#include "features/auth/application/sign_in_hooks.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace pellacorda {
namespace {

constexpr int nameMaxLength = 40;

// Appended to an input's object name to name its message label; addField() writes the name and
// showFieldError() looks it up, so both must use this text.
const char *errorSuffix = "_error";

} // namespace

// Uses open(), which returns at once, and then waits on the finished signal, so the event loop
// keeps running and the caller's coroutine resumes with the outcome.
QCoro::Task<bool> RegisterDialog::show(ProviderTree &providers, QWidget *parent)
{
    // A parent owns the dialog and may delete it during the wait, hence the guarded pointer that
    // is tested before the cleanup.
    QPointer<RegisterDialog> dialog = new RegisterDialog(providers, parent);
    dialog->open();
    QDialog *const shown = dialog.data();
    const int result = co_await qCoro(shown, &QDialog::finished);
    // Deletion is deferred because this may resume while finished is being emitted: accept() can
    // still be on the stack inside handleRegister(), which goes on running after it.
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

RegisterDialog::RegisterDialog(ProviderTree &providers,
                               QWidget *parent,
                               std::function<bool(const QString &)> openAddress)
    : QDialog(parent), m_providers(providers), m_openAddress(std::move(openAddress))
{
    if (!m_openAddress)
        m_openAddress = [](const QString &address) {
            // Only a web address goes to the system, never a file or another program's scheme.
            const std::optional<QUrl> page = WebPortalLauncher::webPageAddress(address);
            return page && QDesktopServices::openUrl(*page);
        };
    setObjectName(QStringLiteral("register_dialog"));
    setWindowTitle(QStringLiteral("Criar Nova Conta"));
    setModal(true);
    setMaximumWidth(480);
    resize(480, 720);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(6);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    const QColor ink = ApplicationTheme::current().textMain;

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(content);
    icon->setPixmap(
        appIcon(QStringLiteral("person_add"), ApplicationTheme::current().colors.primary)
            .pixmap(28, 28));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Criar Nova Conta"), content);
    setTextRole(title, TextRole::titleLarge);
    header->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("register_close_button"));
    close->setIcon(appIcon(QStringLiteral("close"), ink));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    auto *intro = new QLabel(
        QStringLiteral("Crie sua conta Pellacorda (a mesma usada no Web). É necessário estar "
                       "conectado à internet para concluir o cadastro; depois você poderá operar "
                       "online ou offline."),
        content);
    intro->setWordWrap(true);
    setTextRole(intro, TextRole::bodyMedium);
    layout->addWidget(intro);
    layout->addSpacing(8);

    // Must exist before the first addField() call, which finds the content widget and its layout
    // through the banner's parent.
    m_errorBanner = new ErrorBanner(content);
    m_errorBanner->setObjectName(QStringLiteral("register_error_banner"));
    m_errorBanner->textLabel()->setObjectName(QStringLiteral("register_error_text"));
    layout->addWidget(m_errorBanner);

    m_name = addField("register_name_input", QStringLiteral("Nome Completo *"),
                      QStringLiteral("Informe seu nome completo"));
    m_name->setMaxLength(nameMaxLength);
    m_nameCounter = new QLabel(QStringLiteral("0/%1").arg(nameMaxLength), content);
    m_nameCounter->setObjectName(QStringLiteral("register_name_counter"));
    setTextRole(m_nameCounter, TextRole::bodySmall);
    m_nameCounter->setAlignment(Qt::AlignRight);
    // addField() has already put the message label under the input, so the counter is inserted
    // right after the input: input, counter, message from top to bottom.
    layout->insertWidget(layout->indexOf(m_name) + 1, m_nameCounter);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nameCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(nameMaxLength));
    });
    m_phone = addField("register_phone_input", QStringLiteral("Telefone / WhatsApp *"),
                       QStringLiteral("(91) 99999-9999 ou +1 555 000 0000"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = addField("register_email_input", QStringLiteral("E-mail *"),
                       QStringLiteral("seuemail@exemplo.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = addField("register_password_input", QStringLiteral("Senha de Acesso *"),
                          QStringLiteral("Mínimo 5 caracteres"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation =
        addField("register_confirm_password_input", QStringLiteral("Confirme sua Senha *"),
                 QStringLiteral("Repita a senha de acesso"));
    m_confirmation->setEchoMode(QLineEdit::Password);

    auto *terms = new QHBoxLayout;
    m_terms = new QCheckBox(content);
    m_terms->setObjectName(QStringLiteral("register_terms_checkbox"));
    m_terms->setChecked(true);
    terms->addWidget(m_terms, 0, Qt::AlignTop);
    // The href is a mere marker that makes the text clickable: the slot ignores it and takes the
    // address from the configuration.
    auto *link = new QLabel(
        QStringLiteral("Declaro que li e concordo com os <a href=\"terms\" style=\"color: %1;\">"
                       "Termos de Uso do Pellacorda&nbsp;&#8599;</a>.")
            .arg(ApplicationTheme::current().colors.primary.name()),
        content);
    link->setObjectName(QStringLiteral("register_terms_link"));
    link->setWordWrap(true);
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, &RegisterDialog::openTermsOfUse);
    terms->addWidget(link, 1);
    layout->addSpacing(8);
    layout->addLayout(terms);

    m_submit = new BusyButton(QStringLiteral("Cadastrar e Entrar no PDV"), content);
    m_submit->setObjectName(QStringLiteral("register_submit_button"));
    m_submit->setMinimumHeight(48);
    m_submit->setDefault(true);
    // A click cannot await a coroutine, so the task runs detached; m_busy keeps a second click
    // from starting another registration.
    connect(m_submit, &QPushButton::clicked, this, [this] { runDetached(handleRegister()); });
    layout->addSpacing(12);
    layout->addWidget(m_submit);
    layout->addStretch(1);
}

// Appends caption, input and hidden message label to the form and returns the input. The order of
// the calls in the constructor is thus the order on screen.
QLineEdit *RegisterDialog::addField(const char *key, const QString &label, const QString &hint)
{
    QWidget *content = m_errorBanner->parentWidget();
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    auto *caption = new QLabel(label, content);
    setThemeRole(caption, ThemeRole::fieldLabel);
    layout->addSpacing(6);
    layout->addWidget(caption);
    auto *field = new QLineEdit(content);
    field->setObjectName(QLatin1String(key));
    field->setPlaceholderText(hint);
    layout->addWidget(field);
    auto *message = new QLabel(content);
    message->setObjectName(QLatin1String(key) + QLatin1String(errorSuffix));
    setTextRole(message, TextRole::bodySmall);
    setThemeRole(message, ThemeRole::errorText);
    // A long message wraps instead of widening the form past the dialog.
    message->setWordWrap(true);
    message->hide();
    layout->addWidget(message);
    return field;
}

// An empty message hides the label and takes the error mark off the input, so one call both
// reports and clears. The field must come from addField(), since the label is found by its derived
// name and used directly.
void RegisterDialog::showFieldError(QLineEdit *field, const QString &message)
{
    auto *label = findChild<QLabel *>(field->objectName() + QLatin1String(errorSuffix));
    label->setText(message);
    label->setVisible(!message.isEmpty());
    setFieldError(field, !message.isEmpty());
}

// An empty text clears the banner and skips the translator; other texts, whether from this dialog
// or from the provider, pass through it.
void RegisterDialog::showError(const QString &text)
{
    const auto *locale = m_providers.find<LocaleProvider>();
    m_errorBanner->showMessage(
        text.isEmpty() ? QString()
                       : ErrorTranslator::translate(AppLocalizations::of(locale), text));
}

// Works out all the messages first and shows them afterwards; an empty message stands for a passed
// check and also clears what an earlier attempt left under the field.
bool RegisterDialog::validate()
{
    const auto check = [this](QLineEdit *field, const QString &message) {
        showFieldError(field, message);
        return message.isEmpty();
    };
    // The name and password keep their outer spaces here; the name is trimmed in its own checks,
    // while spaces count towards the password's length.
    const QString name = m_name->text();
    const QString phone = m_phone->text().trimmed();
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();

    QString nameMessage;
    // A name of blanks only counts as missing, and "  A " trims to one character and is too short.
    if (name.trimmed().isEmpty())
        nameMessage = QStringLiteral("Nome é obrigatório");
    else if (name.trimmed().size() < 2)
        nameMessage = QStringLiteral("Nome deve ter no mínimo 2 caracteres");

    QString phoneMessage;
    // A leading plus picks the rule: "+1 555 000 0000" is tested with the flag false, "(91)
    // 99999-9999" with the flag true.
    if (phone.isEmpty())
        phoneMessage = QStringLiteral("Telefone é obrigatório");
    else if (phone.startsWith(u'+') && !InternationalPhone::isValid(phone, false))
        phoneMessage = QStringLiteral("Informe um telefone internacional válido (7 a 15 dígitos)");
    else if (!phone.startsWith(u'+') && !InternationalPhone::isValid(phone, true))
        phoneMessage =
            QStringLiteral("Telefone deve ter 10 ou 11 números com DDD (ou +código internacional)");

    QString emailMessage;
    if (email.isEmpty())
        emailMessage = QStringLiteral("E-mail é obrigatório");
    else if (!email.contains(u'@') || !email.contains(u'.'))
        emailMessage = QStringLiteral("Informe um e-mail válido");

    QString passwordMessage;
    if (password.isEmpty())
        passwordMessage = QStringLiteral("Senha é obrigatória");
    else if (password.size() < 5)
        passwordMessage = QStringLiteral("Senha deve ter no mínimo 5 caracteres");

    // Compared as typed, without trimming. Two empty inputs match, so a blank form reports the
    // password as missing and not the confirmation as different.
    const QString confirmationMessage =
        m_confirmation->text() == password ? QString() : QStringLiteral("As senhas não coincidem");
    // Every field shows its message at once, not only the first that fails.
    bool valid = check(m_name, nameMessage);
    // check() stands left of && because it also displays the message; with valid first, a failure
    // above would short-circuit it and leave this field's old message standing.
    valid = check(m_phone, phoneMessage) && valid;
    valid = check(m_email, emailMessage) && valid;
    valid = check(m_password, passwordMessage) && valid;
    valid = check(m_confirmation, confirmationMessage) && valid;
    return valid;
}

// Validates, then registers with the local-data steps passed in as callbacks, and ends by
// accepting the dialog or showing the provider's error. The dialog can vanish during an await; the
// account work up to the sales history goes on without it.
QCoro::Task<> RegisterDialog::handleRegister()
{
    if (m_busy || !validate())
        co_return;
    if (!m_terms->isChecked()) {
        showError(QStringLiteral("Você precisa aceitar os termos de uso para prosseguir"));
        co_return;
    }
    m_busy = true;
    m_submit->setBusy(true);
    showError(QString());

    QPointer<RegisterDialog> self(this);
    // The company form opens over the window, which outlives the login screen under the dialog.
    const QPointer<QWidget> window = parentWidget() ? parentWidget()->window() : nullptr;
    // Taken as a local so that the callbacks and the code after an await reach the tree without
    // going through the dialog.
    ProviderTree &providers = m_providers;
    AuthProvider &auth = providers.read<AuthProvider>();
    SignInHooks *hooks = providers.find<SignInHooks>();
    // Trimmed the same way as in validate(), so what is sent is what was checked; password and
    // name go as typed.
    const QString email = m_email->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    const QString password = m_password->text();
    const QString name = m_name->text();

    // A new account starts from an empty store, whatever account used this machine before. When
    // the earlier shop's data cannot be put aside (work not yet sent), the new owner is not
    // signed in over it: the reason shows and the account signs in once the machine is free.
    const auto prepare = [&providers, hooks, email,
                          password](std::optional<AccountScope>) -> QCoro::Task<> {
        // The scope handed in is ignored; this one is built from the address in the form.
        const AccountScope newAccount{email, false, std::nullopt};
        co_await prepareLocalDataForSignIn(providers, newAccount, true);
        // The new account's cloud session, best effort: it works locally without one.
        if (hooks)
            co_await hooks->connectCloudForRegistration(email, password);
    };
    const auto refuseUnlessPreparable = [&providers](const QString &account) {
        refuseUnlessLocalDataCanBeReset(providers, account);
    };
    std::optional<QString> baseUrl = hooks ? hooks->backendAddress() : std::nullopt;
    const bool ok = co_await auth.registerAccount(std::move(baseUrl), email, name, prepare,
                                                  password, phone, refuseUnlessPreparable);
    // Needs no dialog, so it runs before the check on self and also when the dialog is gone.
    if (ok && hooks)
        co_await hooks->reloadSalesHistory();
    if (!self)
        co_return;
    if (hooks) {
        // Called after a failure too, with the outcome as its first argument.
        co_await hooks->finishRegistration(ok, email, password);
        if (!self)
            co_return;
    }
    m_busy = false;
    m_submit->setBusy(false);
    if (ok) {
        // accept() emits finished and so lets show() go on to delete the dialog; what follows uses
        // locals only.
        accept();
        if (hooks)
            hooks->openCompanyFormIfMissing(window, email, phone);
        co_return;
    }
    showError(auth.error().value_or(QStringLiteral("Erro ao criar conta")));
}

// When the page cannot be opened, the snack bar shows the address itself, so the user can still
// reach the terms.
void RegisterDialog::openTermsOfUse()
{
    const QString address = AppConfig::termsOfUseUrl();
    if (!m_openAddress(address))
        showSnackBar(this, QStringLiteral("Termos de Uso: ") + address,
                     {SnackBarKind::neutral, 4000, true});
}

} // namespace pellacorda
