/*
 * Builds the sign-in page, with a brand panel on the left and a scrolling column on the right that
 * shows either the e-mail and password form or a card for a remembered account. The provider and
 * locale objects announce changes. These lead to `refresh` for state and `retranslate` for texts,
 * so the handlers start work on the provider and leave the choice of view to `refresh`. Sign-in,
 * resuming, switching account and forgetting the saved access run as detached coroutines, which
 * can end after the page is gone. They therefore take what they need before the first wait, or
 * check that the page still exists before touching it again.
 */
#include "features/auth/ui/login_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/error_translator.h"
#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/brand_colors.h"
#include "core/theme/pellacorda_logo.h"
#include "core/theme/pellacorda_symbol.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/local_data_switch.h"
#include "features/auth/application/sign_in_hooks.h"
#include "features/auth/ui/register_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Serves both as the column's maximum width and as the preferred width of the spacer in the
// constructor. The two must stay equal for the column to settle at this width when there is room.
constexpr int formWidth = 440;

// `code` is compared with the locale's language code and used to build the `QLocale`, so it must
// stay plain ASCII. `name` is the text on the closed selector and `menuText` the one in its menu;
// both are read as UTF-8.
struct LanguageChoice
{
    const char *code;
    const char *name;
    const char *menuText;
};
constexpr LanguageChoice languageChoices[] = {
    {"en", "English", "🇺🇸 English"},
    {"pt", "Português", "🇧🇷 Português"},
    {"es", "Español", "🇪🇸 Español"},
    {"zh", "中文", "🇨🇳 中文"},
};

// The match is on the whole code: "pt" gives "Português", while a code missing from the table,
// such as "fr", gives "English".
QString languageName(const QString &code)
{
    for (const LanguageChoice &choice : languageChoices) {
        if (code == QLatin1String(choice.code))
            return QString::fromUtf8(choice.name);
    }
    return QStringLiteral("English");
}

// The brand panel: the brand blue with the large faint symbol behind the logo and texts.
class BrandPanel : public QWidget
{
public:
    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        m_symbol = new PellacordaSymbol(420, PellacordaBrandVariant::monochromeNegative,
                                        QStringLiteral("Símbolo Pellacorda"), this);
        // The effect fades this one widget, so the logo and texts in the panel keep their full
        // strength. The symbol takes ownership of it.
        auto *faint = new QGraphicsOpacityEffect(m_symbol);
        faint->setOpacity(0.08);
        m_symbol->setGraphicsEffect(faint);
        // The symbol overlaps the panel's content, so clicks have to pass through it to what lies
        // beneath.
        m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The temporary painter is destroyed at the end of the statement, which ends the painting
        // before the children draw themselves on top.
        QPainter(this).fillRect(rect(), BrandColors::primaryBlue);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // Three quarters of the symbol stay inside the bottom right corner and the rest is clipped
        // by the panel. A symbol 400 wide in a panel 1000 wide starts at x = 1000 - 300 = 700,
        // which leaves 100 outside.
        m_symbol->move(width() - m_symbol->width() * 3 / 4, height() - m_symbol->height() * 3 / 4);
        // Keeps the symbol beneath its sibling widgets, whatever order they were created in.
        m_symbol->lower();
    }

private:
    PellacordaSymbol *m_symbol;
};

// A round badge with a person's initials.
class InitialsAvatar : public QLabel
{
public:
    // The initials are passed in through `setText`, and the label's own drawing is replaced by
    // `paintEvent`. The size is fixed and square so that the ellipse comes out as a circle.
    explicit InitialsAvatar(QWidget *parent) : QLabel(parent)
    {
        setFixedSize(48, 48);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colours are read at each paint, so a repaint after a theme change needs no state
        // kept here.
        const ThemeData &theme = ApplicationTheme::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.primary);
        painter.drawEllipse(rect());
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(18);
        painter.setFont(bold);
        painter.setPen(theme.colors.onPrimary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The returned label belongs to `parent`. Wrapping is on for every label made here, so its height
// depends on the width its layout gives it.
QLabel *label(const QString &text, TextRole role, QWidget *parent)
{
    auto *created = new QLabel(text, parent);
    setTextRole(created, role);
    created->setWordWrap(true);
    return created;
}

} // namespace

// The authentication provider is held as a reference and is required. The locale provider is a
// pointer that may be null, and then there is no language selector and no retranslation on change.
LoginPage::LoginPage(ProviderTree &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_auth(providers.read<AuthProvider>())
    , m_locale(providers.find<LocaleProvider>())
{
    setObjectName(QStringLiteral("login_page"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildBrandPanel(), 5);

    auto *scroll = new QScrollArea(this);
    // The panel follows the viewport's size, which is what gives the stretches around the form
    // spare room to share.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *panel = new QWidget(scroll);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(32, 32, 32, 32);
    auto *content = new QWidget(panel);
    // As wide as this when there is room, narrower in a narrower window instead of cut off.
    content->setMaximumWidth(formWidth);
    auto *contentLayout = new QVBoxLayout(content);
    m_contentLayout = contentLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(16);
    // An empty item of zero height that gives the column its preferred width. Without it, short
    // texts alone would decide the width.
    contentLayout->addSpacerItem(
        new QSpacerItem(formWidth, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    if (m_locale) {
        m_languageSelector = buildLanguageSelector();
        contentLayout->addWidget(m_languageSelector, 0, Qt::AlignRight);
    }
    m_views = new QStackedWidget(content);
    // The order fixes the indexes that `refresh` uses: the form is 0 and the remembered account
    // card is 1.
    m_views->addWidget(buildFormView());
    m_views->addWidget(buildCardView());
    contentLayout->addWidget(m_views);
    // Centred between stretches rather than by alignment: an aligned item's wrapped texts would
    // be measured at the panel's width, not the form's, and cut off.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(content);
    centred->addStretch(1);
    panelLayout->addStretch(1);
    panelLayout->addLayout(centred);
    panelLayout->addStretch(1);
    scroll->setWidget(panel);
    layout->addWidget(scroll, 4);

    // A remembered access pre-fills the e-mail and keeps the box ticked.
    if (const auto &remembered = m_auth.rememberedAccess()) {
        m_email->setText(remembered->email);
        // `setChecked` does not emit `clicked`, so restoring the tick does not run
        // `changeRememberAccess`.
        m_remember->setChecked(true);
    }
    connect(&m_auth, &ChangeNotifier::changed, this, [this] { refresh(); });
    if (m_locale)
        connect(m_locale, &ChangeNotifier::changed, this, [this] { retranslate(); });
    // Texts and state are filled in once by hand, since the connections above react only to later
    // changes. This must come after both views are built, because it writes to widgets of each.
    retranslate();
    refresh();
    // Typing at once fills in the e-mail, not the language selector above it.
    setFocus();
}

// Index 1 lies between the version label and the stretch that follows it, so the first notice sits
// right beside the version. The second one takes the place of the views, which move down: with a
// language selector the spacer is 0, the selector 1 and the views 2, so the notice becomes 2 and
// the views 3.
void LoginPage::addUpdateNotices(QWidget *besideVersion, QWidget *aboveContent)
{
    m_versionRow->insertWidget(1, besideVersion);
    m_contentLayout->insertWidget(m_contentLayout->indexOf(m_views), aboveContent);
}

QWidget *LoginPage::buildBrandPanel()
{
    auto *panel = new BrandPanel(this);
    panel->setObjectName(QStringLiteral("login_brand_panel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(64, 64, 64, 64);
    layout->setSpacing(12);
    // The single stretch here and the double one at the end place the content above the middle. Of
    // 300 spare pixels, about 100 go above it and 200 below.
    layout->addStretch(1);
    auto *logo = new PellacordaLogo(84, PellacordaBrandVariant::onDarkBlue,
                                    QStringLiteral("Pellacorda"), panel);
    logo->setObjectName(QStringLiteral("login_brand_logo"));
    layout->addWidget(logo);
    layout->addSpacing(12);
    const QString onBrand = QStringLiteral("color: white; background: transparent;");
    auto *title = label(QStringLiteral("Pellacorda Desktop"), TextRole::displaySmall, panel);
    title->setStyleSheet(onBrand);
    layout->addWidget(title);
    auto *version = label(QStringLiteral("Versão 1.0.0"), TextRole::labelMedium, panel);
    version->setObjectName(QStringLiteral("login_version"));
    version->setStyleSheet(
        QStringLiteral("color: rgba(255,255,255,0.7); background: transparent;"));
    m_versionRow = new QHBoxLayout;
    m_versionRow->setSpacing(12);
    m_versionRow->addWidget(version);
    m_versionRow->addStretch(1);
    layout->addLayout(m_versionRow);
    // Created empty because its text depends on the language; `retranslate` fills it in.
    m_tagline = label(QString(), TextRole::titleMedium, panel);
    m_tagline->setObjectName(QStringLiteral("login_tagline"));
    m_tagline->setStyleSheet(
        QStringLiteral("color: rgba(255,255,255,0.85); background: transparent;"));
    m_tagline->setMaximumWidth(520);
    layout->addWidget(m_tagline);
    layout->addStretch(2);
    return panel;
}

QWidget *LoginPage::buildFormView()
{
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = label(QString(), TextRole::headlineSmall, view);
    m_title->setObjectName(QStringLiteral("login_title"));
    layout->addWidget(m_title);
    m_subtitle = label(QString(), TextRole::bodyMedium, view);
    layout->addWidget(m_subtitle);
    layout->addSpacing(12);

    m_errorBanner = new ErrorBanner(view);
    m_errorBanner->setObjectName(QStringLiteral("error_banner"));
    layout->addWidget(m_errorBanner);

    m_emailLabel = new QLabel(view);
    setThemeRole(m_emailLabel, ThemeRole::fieldLabel);
    layout->addWidget(m_emailLabel);
    m_email = new QLineEdit(view);
    m_email->setObjectName(QStringLiteral("email_field"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    layout->addWidget(m_email);
    layout->addSpacing(4);

    m_passwordLabel = new QLabel(view);
    setThemeRole(m_passwordLabel, ThemeRole::fieldLabel);
    layout->addWidget(m_passwordLabel);
    m_password = new QLineEdit(view);
    m_password->setObjectName(QStringLiteral("password_field"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    auto *eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("password_visibility"));
    // Derives text and icon from the field's echo mode instead of keeping a separate flag, so the
    // two cannot disagree. It is called after each toggle and once below for the first state, as
    // the action starts with an empty icon.
    const auto showEye = [this, eye] {
        const bool visible = m_password->echoMode() == QLineEdit::Normal;
        // The closed eye while the password can be read.
        eye->setText(visible ? QStringLiteral("Ocultar senha") : QStringLiteral("Mostrar senha"));
        eye->setIcon(
            appIcon(visible ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                    ApplicationTheme::current().textMuted));
    };
    connect(eye, &QAction::triggered, this, [this, showEye] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password
                                    ? QLineEdit::Normal
                                    : QLineEdit::Password);
        showEye();
    });
    showEye();
    // `setFocus` has two overloads, and the empty `qOverload` picks the one without arguments.
    // Enter in the e-mail thus moves on to the password rather than signing in.
    connect(m_email, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    // Enter does not pass through the login button, so its busy state cannot hold back a second
    // sign-in. The check has to be made here.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_auth.isLoading())
            runDetached(handleLogin());
    });
    layout->addWidget(m_password);

    m_remember = new QCheckBox(QStringLiteral("Lembrar meu acesso"), view);
    m_remember->setObjectName(QStringLiteral("remember_company_access"));
    // `clicked` reports user clicks, not changes made by code. With `toggled`, the `setChecked`
    // calls in the constructor and in `changeRememberAccess` would start that coroutine again.
    connect(m_remember, &QCheckBox::clicked, this,
            [this](bool checked) { runDetached(changeRememberAccess(checked)); });
    layout->addWidget(m_remember);

    m_notice = label(QString(), TextRole::bodySmall, view);
    m_notice->setObjectName(QStringLiteral("login_notice"));
    layout->addWidget(m_notice);

    m_loginButton = new BusyButton(QString(), view);
    m_loginButton->setObjectName(QStringLiteral("login_button"));
    m_loginButton->setMinimumHeight(48);
    connect(m_loginButton, &QPushButton::clicked, this, [this] { runDetached(handleLogin()); });
    layout->addSpacing(8);
    layout->addWidget(m_loginButton);

    auto *dividerRow = new QHBoxLayout;
    const auto line = [view] {
        auto *rule = new QFrame(view);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Plain);
        return rule;
    };
    m_divider = new QLabel(view);
    setTextRole(m_divider, TextRole::labelMedium);
    dividerRow->addWidget(line(), 1);
    dividerRow->addWidget(m_divider);
    dividerRow->addWidget(line(), 1);
    layout->addLayout(dividerRow);

    m_createAccount = new QPushButton(view);
    m_createAccount->setObjectName(QStringLiteral("open_register_button"));
    m_createAccount->setMinimumHeight(44);
    setButtonKind(m_createAccount, ButtonKind::outlined);
    // The result of the registration is dropped, so nothing on this page depends on how the dialog
    // ends.
    connect(m_createAccount, &QPushButton::clicked, this,
            // Over the window, not this page: a sign-in that ends meanwhile replaces the page
            // and must not take the form being filled in with it.
            [this] { runDetached(RegisterDialog::show(m_providers, window()).then([](bool) {})); });
    layout->addWidget(m_createAccount);
    return view;
}

// The name, e-mail and initials stay empty here; `refresh` fills them in when there is a
// remembered account.
QWidget *LoginPage::buildCardView()
{
    auto *view = new QWidget(this);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *title = label(QStringLiteral("Bem-vindo de volta!"), TextRole::headlineSmall, view);
    title->setObjectName(QStringLiteral("remembered_account_title"));
    layout->addWidget(title);
    auto *prompt = label(QStringLiteral("Deseja voltar para esta conta ou entrar com outra?"),
                         TextRole::bodyMedium, view);
    prompt->setObjectName(QStringLiteral("remembered_account_prompt"));
    layout->addWidget(prompt);

    auto *card = new QFrame(view);
    card->setObjectName(QStringLiteral("remembered_account_card"));
    setThemeRole(card, ThemeRole::card);
    auto *cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(14);
    m_avatar = new InitialsAvatar(card);
    m_avatar->setObjectName(QStringLiteral("remembered_account_initials"));
    cardLayout->addWidget(m_avatar);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(2);
    m_accountName = new QLabel(card);
    m_accountName->setObjectName(QStringLiteral("remembered_account_name"));
    setTextRole(m_accountName, TextRole::titleMedium);
    m_accountEmail = new QLabel(card);
    m_accountEmail->setObjectName(QStringLiteral("remembered_account_email"));
    setTextRole(m_accountEmail, TextRole::bodyMedium);
    identity->addWidget(m_accountName);
    identity->addWidget(m_accountEmail);
    cardLayout->addLayout(identity, 1);
    layout->addWidget(card);

    m_continueButton = new BusyButton(QStringLiteral("Continuar com esta conta"), view);
    m_continueButton->setObjectName(QStringLiteral("continue_remembered_login_button"));
    m_continueButton->setMinimumHeight(48);
    connect(m_continueButton, &QPushButton::clicked, this,
            [this] { runDetached(handleContinueRemembered()); });
    layout->addSpacing(8);
    layout->addWidget(m_continueButton);
    m_useAnotherButton = new QPushButton(QStringLiteral("Entrar com outra conta"), view);
    m_useAnotherButton->setObjectName(QStringLiteral("use_another_account_button"));
    m_useAnotherButton->setMinimumHeight(44);
    setButtonKind(m_useAnotherButton, ButtonKind::outlined);
    connect(m_useAnotherButton, &QPushButton::clicked, this,
            [this] { runDetached(handleUseAnotherAccount()); });
    layout->addWidget(m_useAnotherButton);
    return view;
}

QToolButton *LoginPage::buildLanguageSelector()
{
    auto *selector = new QToolButton(this);
    selector->setObjectName(QStringLiteral("login_language_selector"));
    selector->setToolTip(QStringLiteral("Language / Idioma"));
    selector->setPopupMode(QToolButton::InstantPopup);
    selector->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setButtonKind(selector, ButtonKind::outlined);
    auto *menu = new QMenu(selector);
    for (const LanguageChoice &choice : languageChoices) {
        // Each action captures its own copy of the code, since it runs long after the loop has
        // ended. `m_locale` is not checked in the action because the constructor builds the
        // selector only when there is a provider.
        const QString code = QString::fromLatin1(choice.code);
        menu->addAction(QString::fromUtf8(choice.menuText), this,
                        [this, code] { m_locale->setLocale(QLocale(code)); });
    }
    selector->setMenu(menu);
    return selector;
}

const AppLocalizations *LoginPage::texts() const
{
    return AppLocalizations::of(m_locale);
}

QString LoginPage::text(const char *key) const
{
    return AppLocalizations::textOrFallback(texts(), QString::fromLatin1(key));
}

// Also runs when the locale changes. It ends with `refresh` because the error banner's message is
// translated too and would otherwise stay in the previous language.
void LoginPage::retranslate()
{
    m_tagline->setText(text("login_tagline"));
    m_title->setText(text("login_title"));
    m_subtitle->setText(text("login_subtitle"));
    m_emailLabel->setText(text("login_email_label"));
    m_email->setPlaceholderText(text("login_email_hint"));
    m_passwordLabel->setText(text("login_password_label"));
    m_loginButton->setLabel(text("login_button"));
    m_divider->setText(text("login_or"));
    m_createAccount->setText(text("login_create_account"));
    // The selector exists only along with `m_locale`, so this check also covers the use of
    // `m_locale` inside.
    if (m_languageSelector) {
        m_languageSelector->setText(languageName(m_locale->languageCode()));
        m_languageSelector->setIcon(
            appIcon(QStringLiteral("language"), ApplicationTheme::current().textMain));
    }
    refresh();
}

// Brings the widgets in line with the provider's state and `m_forgetting`. It can be called at any
// time after both views are built, and repeating it is harmless.
void LoginPage::refresh()
{
    const bool busy = m_auth.isLoading();
    const auto &account = m_auth.rememberedAccount();
    m_views->setCurrentIndex(account ? 1 : 0);
    // Focus given to the page goes to the visible view: the continue button on the card, the
    // e-mail field on the form. The constructor's final `setFocus` relies on this being set
    // already.
    setFocusProxy(account ? static_cast<QWidget *>(m_continueButton) : m_email);

    // An empty message is passed when there is no error, so that an earlier one does not linger.
    m_errorBanner->showMessage(m_auth.error() ? ErrorTranslator::translate(texts(), *m_auth.error())
                                              : QString());
    m_notice->setText(m_auth.notice().value_or(QString()));
    m_notice->setVisible(m_auth.notice().has_value());
    // While a removal is running the box is locked, so a second click cannot start another one or
    // change the choice under it.
    m_remember->setEnabled(!busy && !m_forgetting);
    m_loginButton->setBusy(busy);

    if (account) {
        m_avatar->setText(initialsFor(account->name));
        // Names wider than 300 pixels are cut with an ellipsis at the end, and the tooltip keeps
        // the full name. The cut is measured with the label's font.
        m_accountName->setText(
            m_accountName->fontMetrics().elidedText(account->name, Qt::ElideRight, 300));
        m_accountName->setToolTip(account->name);
        m_accountEmail->setText(account->email);
    }
    m_continueButton->setBusy(busy);
    m_useAnotherButton->setEnabled(!busy);
}

// Reads the fields, signs in through the provider and then runs the follow-up steps in order:
// history first, cloud connection last. The provider, the tree and the hooks must outlive the
// coroutine; the page need not.
QCoro::Task<> LoginPage::handleLogin()
{
    // `refresh` does not disable the login button for a removal in progress, so a press during one
    // is dropped here. The sign-in then cannot overlap the removal of the saved access.
    if (m_forgetting)
        co_return;
    // Spaces around the e-mail are dropped, but the password is used exactly as typed. A password
    // made only of spaces therefore counts as filled in.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    if (email.isEmpty() || password.isEmpty()) {
        showSnackBar(this, text("login_fill_fields"), {SnackBarKind::warning});
        co_return;
    }
    // The page may be destroyed while the sign-in is awaited. Everything used afterwards is held
    // in locals, and `self` tells whether the page is still there.
    QPointer<LoginPage> self(this);
    AuthProvider &auth = m_auth;
    ProviderTree &providers = m_providers;
    // May be null, and then the sign-in goes ahead with no backend address and without the history
    // and cloud steps.
    SignInHooks *hooks = providers.find<SignInHooks>();
    const AppLocalizations *language = texts();
    QWidget *window = this->window();
    // Messages are attached to the window instead of the page, and the pointer becomes null should
    // the window be destroyed during the wait.
    QPointer<QWidget> snackContext(window);

    // Another shop's data leaves this machine before the new account's row is written; when it
    // cannot, the sign-in is refused with the reason.
    bool wiped = false;
    // `wiped` turns true only when an accepted account was passed in and the preparation reported
    // a wipe. The closure and `wiped` both live in this coroutine's frame, which stays alive until
    // the awaited login is done, so capturing by reference holds.
    const auto prepare = [&providers,
                          &wiped](std::optional<AccountScope> accepted) -> QCoro::Task<> {
        if (accepted)
            wiped = co_await prepareLocalDataForSignIn(providers, *accepted);
    };
    std::optional<QString> baseUrl = hooks ? hooks->backendAddress() : std::nullopt;
    // Read before the wait, since the box belongs to the page. This is where a tick takes effect.
    const bool remember = m_remember->isChecked();
    const bool ok = co_await auth.login(email, password, std::move(baseUrl), prepare, remember);
    // The other shop's sales leave the history once the new account is bound.
    if (ok && wiped && hooks)
        co_await hooks->reloadSalesHistory();
    if (ok) {
        if (self && auth.notice())
            showSnackBar(snackContext, *auth.notice());
        // The page is replaced by now; the bootstrap holds only what it took.
        if (hooks)
            co_await hooks->connectCloudAfterSignIn(email, password);
        co_return;
    }
    if (!self)
        co_return;
    // The provider's own error is preferred, and the general text about invalid credentials is
    // used when a failed login left none. The language is the one in use when the sign-in began.
    showSnackBar(snackContext,
                 auth.error() ? ErrorTranslator::translate(language, *auth.error())
                              : AppLocalizations::textOrFallback(
                                    language, QStringLiteral("login_invalid_credentials")),
                 {SnackBarKind::failure});
}

// After the wait only locals are used, so the page may be gone by then. The cloud session is
// resumed only when the local sign-in succeeded and there are hooks.
QCoro::Task<> LoginPage::handleContinueRemembered()
{
    SignInHooks *hooks = m_providers.find<SignInHooks>();
    // Copied before the wait, because the provider's remembered account may change while it signs
    // in. Without a remembered account the e-mail is empty.
    const QString email =
        m_auth.rememberedAccount() ? m_auth.rememberedAccount()->email : QString();
    if (co_await m_auth.continueWithRememberedAccount() && hooks)
        co_await hooks->resumeCloudSession(email);
}

// The hooks are looked up first so that nothing of the page is needed after the wait. If the
// dismissal throws, the cloud session is left as it was.
QCoro::Task<> LoginPage::handleUseAnotherAccount()
{
    SignInHooks *hooks = m_providers.find<SignInHooks>();
    co_await m_auth.dismissRememberedAccount();
    // The remembered cloud session was that account's.
    if (hooks)
        hooks->endCloudSession();
}

// Ticking the box only updates the page, as `handleLogin` passes the choice on at the next
// sign-in. Unticking removes the saved access at once, without waiting for a sign-in.
QCoro::Task<> LoginPage::changeRememberAccess(bool remember)
{
    m_remember->setChecked(remember);
    // Set before the wait, so that the `refresh` below locks the box and `handleLogin` turns
    // presses away for as long as the removal runs.
    m_forgetting = !remember;
    refresh();
    if (remember)
        co_return;
    QPointer<LoginPage> self(this);
    bool failed = false;
    try {
        co_await m_auth.forgetRememberedLogin();
    } catch (...) {
        // The outcome is carried out of the handler in a flag, so that the check for the page
        // comes before any widget is touched, on success and failure alike.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        showSnackBar(this, QStringLiteral("Não foi possível remover o acesso salvo."));
        // The access could not be removed, so the tick returns to show that it is still saved.
        m_remember->setChecked(true);
    }
    // Cleared before `refresh`, which would otherwise leave the box disabled.
    m_forgetting = false;
    refresh();
}

// Takes the first letter of the first and last words and skips those between: "Maria da Silva"
// gives "MS" and "ana" gives "A". An empty or blank name gives "?", so the badge is never empty.
QString LoginPage::initialsFor(const QString &name)
{
    const QStringList parts =
        name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return parts.first().left(1).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

} // namespace pellacorda
