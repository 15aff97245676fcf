/*
 * Lists the salesperson accounts of a branch and creates, edits or deactivates them through the
 * sync provider. The list dialog redraws its table from the provider's accounts whenever the
 * provider reports a change, and its buttons start coroutines that open the form or call the
 * provider. The form checks its fields, sends them, and emits the stored account before it closes.
 * Two flags, m_busy in the list and m_saving in the form, lock the controls during a call. A
 * dialog can be destroyed while a call is awaited, so code that touches it afterwards first checks
 * a QPointer.
 */
#include "features/sync/ui/salesperson_management_dialog.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "core/formatters/masked_input_formatter.h"
#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/input_formatter_validator.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

const QString portalPath = QStringLiteral("/salespersons");

QProgressBar *thinProgressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // Minimum and maximum both at 0 make Qt draw a moving busy bar without a percentage, as the
    // length of a call is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->hide();
    return bar;
}

QLabel *fieldError(QWidget *parent)
{
    auto *label = new QLabel(parent);
    setThemeRole(label, ThemeRole::errorText);
    setTextRole(label, TextRole::bodySmall);
    label->hide();
    return label;
}

// Sets and clears in one call: a message shows the label and marks the field, while nullopt hides
// the label and removes the mark left by an earlier check.
void showFieldError(QLineEdit *field, QLabel *label, const std::optional<QString> &message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
    setFieldError(field, message.has_value());
}

QPushButton *dangerButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setButtonKind(button, ButtonKind::filled);
    // The button's own style sheet takes precedence over the look of the filled kind, which turns
    // it red.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                              .arg(BrandColors::dangerRed.name()));
    return button;
}

} // namespace

// Gives text for titles and labels, with a generic wording when there is no issuer provider or no
// active issuer. Calls to the provider need activeIssuerId() instead.
QString SalespersonServices::branchName() const
{
    if (issuers && issuers->activeIssuer())
        return issuers->activeIssuer()->displayName();
    return QStringLiteral("Filial Atual");
}

// Returns nullopt rather than a substitute, so that the caller chooses the fallback: the list
// passes it on as it is, and save() tries the branch owner stored in the sync configuration.
std::optional<QString> SalespersonServices::activeIssuerId() const
{
    if (issuers && issuers->activeIssuer())
        return issuers->activeIssuer()->id;
    return std::nullopt;
}

// The load is started but not awaited, so the dialog opens at once with the accounts the provider
// already holds. The dialog listens for the provider's changes and needs no further link to this
// load.
QCoro::Task<> showSalespersonListDialog(QWidget *parent, SalespersonServices services)
{
    if (services.sync) {
        // The list fills in when the load ends; a failure leaves it as it was.
        runDetached([](SyncProvider *sync, std::optional<QString> owner) -> QCoro::Task<> {
            try {
                co_await sync->fetchBranchSalespersons(owner);
            } catch (const std::exception &) {
            }
        }(services.sync, services.activeIssuerId()));
    }
    auto *dialog = new SalespersonListDialog(services, parent);
    co_await awaitDialogOutcome(dialog);
}

// Returns the account as saved, or nullopt when the form is closed without saving. Without a
// salesperson the form creates an account; with one it edits that account.
QCoro::Task<std::optional<SalespersonAccount>> showSalespersonFormDialog(
    QWidget *parent, SalespersonServices services, std::optional<SalespersonAccount> salesperson)
{
    std::optional<SalespersonAccount> result;
    auto *dialog = new SalespersonFormDialog(services, std::move(salesperson), parent);
    // The form emits saved before it accepts, so the result is filled by the time the await below
    // resumes. The captured reference points into this coroutine's frame, which stays in place
    // while suspended.
    QObject::connect(dialog, &SalespersonFormDialog::saved,
                     [&result](const SalespersonAccount &saved) { result = saved; });
    co_await awaitDialogOutcome(dialog);
    co_return result;
}

// Takes 65% of the screen height, at most 520. A height of 768 gives 499.2, cut to 499, and 1080
// gives 702, which the limit lowers to 520.
int SalespersonListDialog::dialogHeightFor(int screenHeight)
{
    return std::min(520, int(screenHeight * 0.65));
}

SalespersonListDialog::SalespersonListDialog(SalespersonServices services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("salesperson_list_dialog"));
    setWindowTitle(QStringLiteral("Vendedores da Filial (%1)").arg(m_services.branchName()));
    // The parent's screen is used so that the height suits the monitor the dialog opens on.
    // Without a parent the primary screen counts, and without a screen a height of 1080 is
    // assumed.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    setFixedSize(dialogWidth,
                 dialogHeightFor(screen ? screen->availableGeometry().height() : 1080));

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::titleLarge);
    layout->addWidget(title);

    auto *header = new QHBoxLayout;
    auto *intro = new QLabel(
        QStringLiteral("Vendedores com login próprio (e-mail e senha) vinculados a esta filial."),
        this);
    intro->setWordWrap(true);
    header->addWidget(intro, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("refresh_salespersons_button"));
    m_refresh->setToolTip(QStringLiteral("Atualizar vendedores"));
    m_refresh->setIcon(appIcon(QStringLiteral("refresh"), BrandColors::secondaryBlue));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { runDetached(refresh()); });
    header->addWidget(m_refresh);
    auto *web = new QPushButton(QStringLiteral("Gerenciar no Web"), this);
    web->setObjectName(QStringLiteral("salespersons_open_web_button"));
    setButtonKind(web, ButtonKind::outlined);
    connect(web, &QPushButton::clicked, this,
            [this] { WebPortalLauncher::open(this, portalPath); });
    header->addWidget(web);
    m_create = new QPushButton(QStringLiteral("Cadastrar Vendedor"), this);
    m_create->setObjectName(QStringLiteral("new_salesperson_button"));
    setButtonKind(m_create, ButtonKind::filled);
    // nullopt opens the form for a new account; the edit buttons in the rows pass the account
    // instead.
    connect(m_create, &QPushButton::clicked, this, [this] { runDetached(openForm(std::nullopt)); });
    header->addWidget(m_create);
    layout->addLayout(header);

    m_progress = thinProgressBar(this);
    layout->addWidget(m_progress);

    // The order of the pages is fixed: the empty text is added first and gets index 0, the table
    // gets index 1, and rebuild() switches between them by number.
    m_content = new QStackedWidget(this);
    auto *empty =
        new QLabel(QStringLiteral("Nenhum vendedor cadastrado nesta filial ainda."), this);
    empty->setObjectName(QStringLiteral("salespersons_empty_text"));
    empty->setAlignment(Qt::AlignCenter);
    m_content->addWidget(empty);
    // rebuild() fills the five columns by number, so a change in the order of the headers must be
    // repeated there.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("salespersons_table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("E-mail (Login)"),
                                        QStringLiteral("CPF"), QStringLiteral("Telefone"),
                                        QStringLiteral("Ações")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_content->addWidget(m_table);
    layout->addWidget(m_content, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("close_salespersons_button"));
    setButtonKind(close, ButtonKind::outlined);
    connect(close, &QPushButton::clicked, this, [this] { done(closedByItsButton); });
    footer->addWidget(close);
    layout->addLayout(footer);

    // A later load or change reaches the table through this signal; the direct call below draws
    // what the provider holds now.
    if (m_services.sync)
        connect(m_services.sync, &ChangeNotifier::changed, this, &SalespersonListDialog::rebuild);
    rebuild();
}

// Draws the table afresh from the provider's accounts, both after a change and when the busy state
// switches, so nothing may be kept in the rows themselves. Without a provider the list is empty
// and the empty text shows.
void SalespersonListDialog::rebuild()
{
    const QList<SalespersonAccount> salespersons =
        m_services.sync ? m_services.sync->salespersons() : QList<SalespersonAccount>{};
    m_content->setCurrentIndex(salespersons.isEmpty() ? 0 : 1);
    m_table->setRowCount(int(salespersons.size()));
    for (int row = 0; row < salespersons.size(); ++row) {
        const SalespersonAccount &salesperson = salespersons[row];
        auto *name = new QLabel(salesperson.name, m_table);
        name->setObjectName(QStringLiteral("salesperson_row_") + salesperson.id);
        name->setContentsMargins(6, 0, 6, 0);
        // The table owns its cell widgets and items: setting a new one disposes of the one before,
        // and a lower row count removes the surplus rows with their contents. A rebuild therefore
        // needs no clean-up.
        m_table->setCellWidget(row, 0, name);
        m_table->setItem(row, 1, new QTableWidgetItem(salesperson.email));
        // The false is the same argument that the form gives to its CPF formatter and its CPF
        // check, so these calls have to change together.
        m_table->setItem(row, 2,
                         new QTableWidgetItem(BrazilianDocument::format(salesperson.cpf, false)));
        m_table->setItem(row, 3, new QTableWidgetItem(BrazilianPhone::format(salesperson.phone)));

        auto *actions = new QWidget(m_table);
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(4, 0, 4, 0);
        auto *edit = new QToolButton(actions);
        edit->setObjectName(QStringLiteral("edit_salesperson_") + salesperson.id);
        edit->setToolTip(QStringLiteral("Editar ") + salesperson.name);
        edit->setIcon(appIcon(QStringLiteral("edit"), BrandColors::secondaryBlue));
        edit->setAutoRaise(true);
        // The row buttons are new after a rebuild, so they must take the busy state here. A change
        // signal in the middle of a call would otherwise bring back enabled buttons.
        edit->setEnabled(!m_busy);
        // Captures a copy of the account, because the reference and the local list it points into
        // end with this method, long before a click.
        connect(edit, &QToolButton::clicked, this,
                [this, salesperson] { runDetached(openForm(salesperson)); });
        buttons->addWidget(edit);
        auto *deactivate = new QToolButton(actions);
        deactivate->setObjectName(QStringLiteral("deactivate_salesperson_") + salesperson.id);
        deactivate->setToolTip(QStringLiteral("Desativar ") + salesperson.name);
        deactivate->setIcon(appIcon(QStringLiteral("delete"), BrandColors::dangerRed));
        deactivate->setAutoRaise(true);
        deactivate->setEnabled(!m_busy);
        connect(deactivate, &QToolButton::clicked, this,
                [this, salesperson] { runDetached(confirmDeactivate(salesperson)); });
        buttons->addWidget(deactivate);
        buttons->addStretch();
        m_table->setCellWidget(row, 4, actions);
    }
}

// The flag must be set before rebuild(), which reads it to enable or disable the buttons of the
// rows.
void SalespersonListDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_refresh->setEnabled(!busy);
    m_create->setEnabled(!busy);
    m_progress->setVisible(busy);
    rebuild();
}

// Loads the branch's accounts again with the controls locked. Without a provider it ends before
// anything is locked.
QCoro::Task<> SalespersonListDialog::refresh()
{
    if (!m_services.sync)
        co_return;
    // The dialog may be closed and destroyed while the load is awaited, and the coroutine still
    // resumes then. The QPointer turns null in that case, which the raw this cannot show.
    QPointer<SalespersonListDialog> alive(this);
    setBusy(true);
    try {
        // The active issuer is read at each click, so the load follows a branch changed since the
        // dialog was opened.
        std::optional<QString> branch = m_services.activeIssuerId();
        co_await m_services.sync->fetchBranchSalespersons(std::move(branch));
    } catch (const std::exception &) {
        // Nothing is told: the list keeps what it had.
    }
    // Placed after the try block so that the controls are unlocked after a failure as well as
    // after a success.
    if (alive)
        setBusy(false);
}

// The returned account is not needed, because the rows are drawn from the provider's list. Nothing
// touches the dialog after the await, so no QPointer is kept here.
QCoro::Task<> SalespersonListDialog::openForm(std::optional<SalespersonAccount> salesperson)
{
    co_await showSalespersonFormDialog(this, m_services, std::move(salesperson));
}

// Asks first, then deactivates. The account is taken by value so that it lives in the coroutine's
// frame: a rebuild during the wait can dispose of the button, and with it the lambda whose copy
// started this.
QCoro::Task<> SalespersonListDialog::confirmDeactivate(SalespersonAccount salesperson)
{
    QPointer<SalespersonListDialog> alive(this);
    auto *confirmation = new QDialog(this);
    confirmation->setObjectName(QStringLiteral("deactivate_salesperson_dialog"));
    confirmation->setWindowTitle(QStringLiteral("Desativar Vendedor"));
    auto *layout = new QVBoxLayout(confirmation);
    // Both texts go into one arg() call, which fills the placeholders in a single pass; a name
    // that itself contained %2 would stay as it is.
    auto *text = new QLabel(QStringLiteral("Deseja mesmo desativar o vendedor %1 (%2)?\n\nO acesso "
                                           "do vendedor será suspenso, porém todo o seu histórico "
                                           "de vendas será mantido.")
                                .arg(salesperson.name, salesperson.email),
                            confirmation);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), confirmation);
    setButtonKind(cancel, ButtonKind::outlined);
    connect(cancel, &QPushButton::clicked, confirmation, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton *confirm = dangerButton(QStringLiteral("Confirmar Desativação"), confirmation);
    confirm->setObjectName(QStringLiteral("confirm_deactivate_salesperson_") + salesperson.id);
    connect(confirm, &QPushButton::clicked, confirmation, &QDialog::accept);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    const std::optional<bool> answer = co_await awaitDialogOutcome(confirmation);
    // A missing answer compares unequal to true just as false does, so closing the question
    // without confirming changes nothing. The dialog is checked before m_services, which is its
    // member.
    if (answer != true || !alive || !m_services.sync)
        co_return;
    setBusy(true);
    try {
        QString branch = m_services.activeIssuerId().value_or(QString());
        co_await m_services.sync->deactivateBranchSalesperson(std::move(branch), salesperson.id);
        if (alive)
            showSnackBar(this, QStringLiteral("Vendedor %1 desativado!").arg(salesperson.name),
                         {SnackBarKind::success});
    } catch (const std::exception &error) {
        // A refusal of the backend is told: the salesperson can still sign in.
        if (alive)
            showSnackBar(this, displayTextOf(error), {SnackBarKind::failure});
    }
    if (alive)
        setBusy(false);
}

// Whether an account was handed in settles the mode for the form's whole life: the texts and
// prefilled fields here, the password rule in validate() and the call made by save().
SalespersonFormDialog::SalespersonFormDialog(SalespersonServices services,
                                             std::optional<SalespersonAccount> salesperson,
                                             QWidget *parent)
    : QDialog(parent), m_services(services), m_salesperson(std::move(salesperson))
{
    const bool editing = m_salesperson.has_value();
    setObjectName(QStringLiteral("salesperson_form_dialog"));
    setWindowTitle(editing ? QStringLiteral("Editar Vendedor")
                           : QStringLiteral("Cadastrar Vendedor (Filial)"));
    setFixedWidth(dialogWidth);
    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    auto *badge = new QLabel(this);
    badge->setPixmap(
        appIcon(QStringLiteral("salespersons"), BrandColors::secondaryBlue).pixmap(28, 28));
    titleRow->addWidget(badge);
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::titleLarge);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // Looks for something to show in three steps: the active issuer's display name, the branch
    // owner id from the sync configuration, then the generic wording. This is display text; save()
    // works out the id to send separately.
    QString branch = m_services.issuers && m_services.issuers->activeIssuer()
                         ? m_services.issuers->activeIssuer()->displayName()
                         : QString();
    if (branch.isEmpty() && m_services.sync)
        branch = m_services.sync->config().branchOwnerId().value_or(QString());
    auto *branchBox =
        new QLabel(QStringLiteral("Vinculado exclusivamente à filial: %1\nAo entrar "
                                  "com este e-mail e senha, o vendedor terá acesso "
                                  "apenas ao PDV/Caixa desta filial e não poderá "
                                  "trocar de filial.")
                       .arg(branch.isEmpty() ? QStringLiteral("Filial Atual") : branch),
                   this);
    branchBox->setObjectName(QStringLiteral("salesperson_branch_box"));
    branchBox->setWordWrap(true);
    setThemeRole(branchBox, ThemeRole::card);
    branchBox->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(branchBox);

    auto *form = new QVBoxLayout;
    form->setSpacing(4);
    m_name = addField(form, QStringLiteral("salesperson_name_input"),
                      QStringLiteral("Nome do Vendedor"), {}, &m_nameError);

    auto *pair = new QHBoxLayout;
    auto *cpfColumn = new QVBoxLayout;
    m_cpf = addField(cpfColumn, QStringLiteral("salesperson_cpf_input"), QStringLiteral("CPF"),
                     QStringLiteral("000.000.000-00"), &m_cpfError);
    // The formatter is handed over as a unique_ptr, so the attached validator takes ownership and
    // the dialog has nothing to delete.
    InputFormatterValidator::attach(m_cpf,
                                    std::make_unique<BrazilianDocumentInputFormatter>(false));
    m_cpf->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *phoneColumn = new QVBoxLayout;
    m_phone =
        addField(phoneColumn, QStringLiteral("salesperson_phone_input"), QStringLiteral("Telefone"),
                 QStringLiteral("(00) 00000-0000"), &m_phoneError);
    InputFormatterValidator::attach(m_phone, std::make_unique<BrazilianPhoneInputFormatter>());
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    pair->addLayout(cpfColumn);
    pair->addLayout(phoneColumn);
    form->addLayout(pair);

    m_email = addField(form, QStringLiteral("salesperson_email_input"),
                       QStringLiteral("E-mail de acesso (Login do Vendedor)"), {}, &m_emailError);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    // Built by hand instead of with addField(), because the field shares its row with the button
    // that shows or hides the password.
    auto *passwordRow = new QHBoxLayout;
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("salesperson_password_input"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(m_password, 1);
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("salesperson_password_visibility_button"));
    m_eye->setAutoRaise(true);
    // Derives the tooltip, icon and echo mode from m_showPassword together, so they cannot drift
    // apart. The icon and tooltip name what the next click does: visibility_off while the password
    // is readable. It runs once for the first state and again after each toggle.
    const auto showEye = [this] {
        m_eye->setToolTip(m_showPassword ? QStringLiteral("Ocultar senha")
                                         : QStringLiteral("Mostrar senha"));
        m_eye->setIcon(appIcon(m_showPassword ? QStringLiteral("visibility_off")
                                              : QStringLiteral("visibility"),
                               BrandColors::secondaryBlue));
        m_password->setEchoMode(m_showPassword ? QLineEdit::Normal : QLineEdit::Password);
    };
    connect(m_eye, &QToolButton::clicked, this, [this, showEye] {
        m_showPassword = !m_showPassword;
        showEye();
    });
    showEye();
    passwordRow->addWidget(m_eye);
    auto *passwordLabel = new QLabel(editing ? QStringLiteral("Nova senha de acesso (opcional)")
                                             : QStringLiteral("Senha de acesso"),
                                     this);
    setThemeRole(passwordLabel, ThemeRole::fieldLabel);
    form->addWidget(passwordLabel);
    form->addLayout(passwordRow);
    auto *help = new QLabel(editing ? QStringLiteral("Deixe em branco para manter a senha atual.")
                                    : QStringLiteral("Mínimo de 3 caracteres (mesmo login usado "
                                                     "no Desktop e no Web)."),
                            this);
    setTextRole(help, TextRole::bodySmall);
    form->addWidget(help);
    m_passwordError = fieldError(this);
    form->addWidget(m_passwordError);
    layout->addLayout(form);

    // Shows what concerns the save as a whole, such as a refusal or a missing provider; problems
    // of a single field appear under that field.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("salesperson_form_error"));
    m_error->setWordWrap(true);
    setThemeRole(m_error, ThemeRole::errorText);
    m_error->hide();
    layout->addWidget(m_error);
    m_progress = thinProgressBar(this);
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("salesperson_cancel_button"));
    setButtonKind(m_cancel, ButtonKind::outlined);
    // Goes through the overridden reject(), which does nothing during a save.
    connect(m_cancel, &QPushButton::clicked, this, &SalespersonFormDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new BusyButton(QStringLiteral("Salvar Vendedor"), this);
    m_save->setObjectName(QStringLiteral("salesperson_save_button"));
    m_save->setBusyLabel(QStringLiteral("Salvando..."));
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // The password stays blank on purpose: when editing, an empty field means that the current one
    // is kept.
    if (editing) {
        m_name->setText(m_salesperson->name);
        m_cpf->setText(BrazilianDocument::format(m_salesperson->cpf, false));
        m_phone->setText(BrazilianPhone::format(m_salesperson->phone));
        m_email->setText(m_salesperson->email);
    }
    m_name->setFocus();
}

// Adds a caption, a field and a hidden error label to the layout, in that order. The field is
// returned and the label is handed back through the error pointer, which is written without a
// check and so must not be null.
QLineEdit *SalespersonFormDialog::addField(QVBoxLayout *form,
                                           const QString &key,
                                           const QString &label,
                                           const QString &hint,
                                           QLabel **error)
{
    auto *caption = new QLabel(label, this);
    setThemeRole(caption, ThemeRole::fieldLabel);
    auto *field = new QLineEdit(this);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // The wrapped texts above let the layout squeeze the fields otherwise.
    field->setMinimumHeight(field->sizeHint().height());
    *error = fieldError(this);
    form->addWidget(caption);
    form->addWidget(field);
    form->addWidget(*error);
    return field;
}

// Checks the fields and marks the ones with a problem in one pass. The results are joined with &=,
// which still runs the later checks after a failure, where && would stop at the first one. Fields
// that have been put right lose their mark in the same pass.
bool SalespersonFormDialog::validate()
{
    const auto check = [](QLineEdit *field, QLabel *label, const std::optional<QString> &problem) {
        showFieldError(field, label, problem);
        return !problem.has_value();
    };
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    // When editing, an empty password passes and one of 1 or 2 characters does not; for a new
    // account the empty one is refused too. "ab" fails in both modes and "abc" passes in both.
    const bool passwordShort =
        m_salesperson ? !password.isEmpty() && password.size() < 3 : password.size() < 3;
    // Blanks at the ends do not count towards the two characters, so " A " is refused.
    bool valid = check(m_name, m_nameError,
                       m_name->text().trimmed().size() < 2
                           ? std::optional(QStringLiteral("Informe o nome do vendedor."))
                           : std::nullopt);
    valid &=
        check(m_cpf, m_cpfError, BrazilianDocument::validationMessage(m_cpf->text(), false, true));
    valid &= check(m_phone, m_phoneError,
                   BrazilianPhone::isValid(m_phone->text())
                       ? std::nullopt
                       : std::optional(QStringLiteral("Informe um telefone válido com DDD.")));
    valid &= check(m_email, m_emailError,
                   email.isEmpty() || !email.contains(u'@') || !email.contains(u'.')
                       ? std::optional(QStringLiteral("Informe um e-mail válido."))
                       : std::nullopt);
    valid &= check(m_password, m_passwordError,
                   passwordShort
                       ? std::optional(QStringLiteral("A senha deve ter pelo menos 3 caracteres."))
                       : std::nullopt);
    return valid;
}

void SalespersonFormDialog::setSaving(bool saving)
{
    m_saving = saving;
    // The list's type is spelled out because the members have different pointer types, from which
    // no common element type can be deduced.
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_cpf, m_phone, m_email,
                                                           m_password, m_eye, m_cancel})
        field->setEnabled(!saving);
    m_save->setBusy(saving);
    m_progress->setVisible(saving);
}

// Validates, locks the form, sends the fields as an update or a creation, then closes on success
// or shows the reason on failure. The m_saving test stops a second click from sending the same
// form twice.
QCoro::Task<> SalespersonFormDialog::save()
{
    if (m_saving || !validate())
        co_return;
    // An empty text hides the label, which is how the message of an earlier attempt is cleared
    // below.
    const auto showError = [this](const QString &text) {
        m_error->setText(text);
        m_error->setVisible(!text.isEmpty());
    };
    if (!m_services.sync) {
        showError(QStringLiteral("Serviço de sincronização indisponível."));
        co_return;
    }
    QPointer<SalespersonFormDialog> alive(this);
    setSaving(true);
    showError({});
    // The active issuer's id comes first, then the branch owner from the sync configuration, and
    // an empty id when neither exists.
    const QString branch = m_services.activeIssuerId().value_or(
        m_services.sync->config().branchOwnerId().value_or(QString()));
    try {
        SalespersonAccount account;
        if (m_salesperson) {
            const QString password = m_password->text();
            // A blank field becomes nullopt, which tells an unchanged password apart from a new
            // one.
            std::optional<QString> newPassword =
                password.isEmpty() ? std::nullopt : std::optional(password);
            QString cpf = m_cpf->text(), email = m_email->text(), name = m_name->text(),
                    phone = m_phone->text();
            account = co_await m_services.sync->updateBranchSalesperson(
                branch, std::move(cpf), std::move(email), std::move(name), std::move(newPassword),
                std::move(phone), m_salesperson->id);
        } else {
            QString cpf = m_cpf->text(), email = m_email->text(), name = m_name->text(),
                    password = m_password->text(), phone = m_phone->text();
            // The texts are passed in the order CPF, e-mail, name, password, phone. They share one
            // type, so the compiler would not notice two of them swapped.
            account = co_await m_services.sync->createBranchSalesperson(
                branch, std::move(cpf), std::move(email), std::move(name), std::move(password),
                std::move(phone));
        }
        // The account has been stored by now, but with the dialog gone its members must not be
        // touched, so neither the message nor the signal follows.
        if (!alive)
            co_return;
        // Shown on the parent where there is one, because this dialog closes a few lines further
        // down and would take the message with it.
        showSnackBar(parentWidget() ? parentWidget() : this,
                     m_salesperson
                         ? QStringLiteral("Vendedor %1 atualizado com sucesso!").arg(account.name)
                         : QStringLiteral("Vendedor %1 criado com login próprio (%2)!")
                               .arg(account.name, account.email),
                     {SnackBarKind::success});
        // The order counts: the flag is cleared so that closeEvent() no longer refuses to close,
        // and saved goes out before accept(), so a waiting caller has the account when the dialog
        // ends.
        m_saving = false;
        Q_EMIT saved(account);
        accept();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        // The fields keep what was typed, and unlocking them lets the operator correct it and try
        // again.
        showError(displayTextOf(error));
        setSaving(false);
    }
}

// Cancel and the Escape key both arrive here. Ignoring them during a save keeps the dialog open
// until the outcome can be shown.
void SalespersonFormDialog::reject()
{
    if (!m_saving)
        QDialog::reject();
}

// Closing through the window's own button arrives as an event, so it needs the same refusal as
// reject() while a save is running.
void SalespersonFormDialog::closeEvent(QCloseEvent *event)
{
    if (m_saving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace pellacorda
