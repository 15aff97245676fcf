/*
 * Assembles the shell around the tab screens and decides which screen is on view. Choices pass
 * guards for the cart, the permission or the cash session, then set the selected tab and rebuild.
 * The rebuild derives the visible tab from the selected one and replaces the view only when it
 * differs from the tab last shown, so clearing that record forces a new screen. Changes of
 * operator, language and cash session end in the same rebuild. Screens are created by the
 * factories given at construction, and providers missing from the tree stay null.
 */
#include "main/home_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/locale_provider.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/confirmation_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/open_cash_dialog.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/issuer/application/issuer_onboarding_opener.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/ui/connection_status_indicator.h"
#include "features/sync/ui/salesperson_management_dialog.h"
#include "features/sync/ui/sync_panel_dialog.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/ui/update_indicator_badge.h"
#include "main/branch_switch/branch_selector_badge.h"
#include "main/confirm_logout.h"
#include "main/home_sidebar.h"
#include "main/home_top_bar.h"
#include "main/tab_switcher.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

Confirmation pdvNavigationWarning()
{
    return {.title = QStringLiteral("Pedido em andamento"),
            .text = QStringLiteral("Conclua a venda ou cancele totalmente o pedido antes de "
                                   "acessar outro módulo."),
            .sign = ConfirmationSign::warning,
            .buttons = {{.text = QStringLiteral("Entendi"),
                         .key = QStringLiteral("pdv_navigation_warning_ok"),
                         .focused = true}},
            .key = QStringLiteral("pdv_navigation_warning")};
}

// Only the button marked as answering yes leads on to the opening of the cash; the focus starts on
// the other one.
Confirmation cashClosedQuestion()
{
    return {.title = QStringLiteral("Caixa fechado"),
            .text = QStringLiteral("Abra o caixa antes de acessar o PDV ou registrar vendas."),
            .sign = ConfirmationSign::warning,
            .buttons = {{.text = QStringLiteral("Voltar"),
                         .key = QStringLiteral("cash_closed_back"),
                         .focused = true},
                        {.text = QStringLiteral("Ir para abertura de caixa"),
                         .key = QStringLiteral("cash_closed_open"),
                         .answersYes = true}},
            .key = QStringLiteral("cash_closed_dialog")};
}

} // namespace

HomePage::HomePage(ProviderTree &providers,
                   const std::vector<HomeTabScreen> &screens,
                   QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_auth(providers.find<AuthProvider>())
    , m_operatorSession(providers.find<OperatorSessionProvider>())
    , m_theme(providers.find<ThemeProvider>())
    , m_locale(providers.find<LocaleProvider>())
    , m_cash(providers.find<CashRegisterProvider>())
    , m_pdv(providers.find<PdvProvider>())
{
    setObjectName(QStringLiteral("home_page"));
    // Factories are stored by tab value, so the order of the list does not matter. A tab given
    // twice keeps the last factory; one not given keeps an empty factory, which counts as having
    // no screen.
    for (const HomeTabScreen &screen : screens)
        m_factories[size_t(screen.tab)] = screen.create;

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sidebar = new HomeSidebar(this);
    layout->addWidget(m_sidebar);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_topBar = new HomeTopBar(m_locale != nullptr, this);
    m_topBar->addBadge(new UpdateIndicatorBadge(providers.find<UpdateProvider>(), m_topBar));
    m_topBar->addBadge(new BranchSelectorBadge(providers, m_topBar), 1);
    // Its tap is the shell's sync request.
    m_topBar->addBadge(new ConnectionStatusIndicator(
        providers.find<SyncProvider>(), m_operatorSession, [this] { requestSync(); }, m_topBar));
    column->addWidget(m_topBar);
    m_switcher = new TabSwitcher(this);
    column->addWidget(m_switcher, 1);
    layout->addLayout(column, 1);

    // The selection is a coroutine, so it is started detached and the slot returns without waiting
    // for it.
    connect(m_sidebar, &HomeSidebar::tabChosen, this,
            [this](HomeTab tab) { runDetached(selectTab(int(tab))); });
    connect(m_sidebar, &HomeSidebar::settingsChosen, this, &HomePage::chooseSettings);
    connect(m_sidebar, &HomeSidebar::salespersonsChosen, this, [this](bool fromProfileMenu) {
        // Only a request from the profile menu goes through the cart check; the sidebar's other
        // entry opens the list even with items in the cart.
        if (fromProfileMenu && !canLeavePdv())
            return;
        runDetached(showSalespersonListDialog(
            this, {m_providers.find<SyncProvider>(), m_providers.find<IssuerProvider>()}));
    });
    connect(m_sidebar, &HomeSidebar::themeToggleChosen, this, &HomePage::toggleTheme);
    connect(m_sidebar, &HomeSidebar::syncPanelChosen, this, &HomePage::requestSync);
    connect(m_sidebar, &HomeSidebar::logoutChosen, this, [this] {
        if (canLeavePdv())
            runDetached(confirmCompanyLogout(this, m_providers));
    });
    connect(m_topBar, &HomeTopBar::themeToggleChosen, this, &HomePage::toggleTheme);
    connect(m_topBar, &HomeTopBar::languageChosen, this,
            [this](const QString &code) { m_locale->setLocale(QLocale(code)); });

    if (m_operatorSession)
        providers.watch<OperatorSessionProvider>(this, [this] { rebuild(); });
    if (m_auth)
        connect(m_auth, &ChangeNotifier::changed, this, &HomePage::checkOnboarding);
    if (m_theme) {
        providers.watch<ThemeProvider>(
            this, [this] { m_topBar->setDarkTheme(ApplicationTheme::current().dark); });
    }
    if (m_locale)
        providers.watch<LocaleProvider>(this, [this] { retranslate(); });
    if (m_cash) {
        // Records the present state, so the first change notice is compared with the session as it
        // was at construction.
        m_cashOpen = m_cash->isOpen();
        connect(m_cash, &CashRegisterProvider::changed, this, &HomePage::followCashSession);
    }
    m_topBar->setDarkTheme(ApplicationTheme::current().dark);
    // Ends in the first rebuild, which uses the sidebar, the top bar and the switcher, so it has
    // to come after they are all created.
    retranslate();
}

bool HomePage::administers() const
{
    return m_operatorSession && m_operatorSession->canAdminister();
}

bool HomePage::offersTab(HomeTab tab) const
{
    return m_factories[size_t(tab)] && (!isAdministrationTab(tab) || administers());
}

bool HomePage::cashSessionMissing() const
{
    // Without a cash provider nothing counts as missing, and the sale tab needs no session.
    return m_cash && !m_cash->isOpen();
}

std::optional<HomeTab> HomePage::effectiveTab() const
{
    std::optional<HomeTab> tab;
    if (offersTab(HomeTab(m_selectedTab))) {
        tab = HomeTab(m_selectedTab);
    } else {
        // Takes the first offered tab in enum order and leaves the selected tab untouched. If
        // settings is selected but no longer offered, the first offered tab is shown, and settings
        // returns once the operator may see it again.
        for (int index = 0; index < homeTabCount && !tab; ++index) {
            if (offersTab(HomeTab(index)))
                tab = HomeTab(index);
        }
    }
    // Nothing is sold without an open cash session: the cash screen stands in for the sale.
    if (tab == HomeTab::pdv && cashSessionMissing() && offersTab(HomeTab::cashRegister))
        return HomeTab::cashRegister;
    return tab;
}

void HomePage::followCashSession()
{
    // The provider's notice also comes for changes that leave the session open or closed as it
    // was. Going from closed to open passes this test, open to open returns, so a screen in use is
    // not rebuilt for nothing.
    if (m_cash->isOpen() == m_cashOpen)
        return;
    m_cashOpen = m_cash->isOpen();
    // The sale tab, or the cash screen standing in for it, comes anew with the session.
    if (m_selectedTab == int(HomeTab::pdv))
        m_shownTab.reset();
    rebuild();
}

bool HomePage::canLeavePdv()
{
    // Answers at once and does not wait for the warning to be closed; callers simply drop the
    // action when it is false.
    if (!m_pdv || m_pdv->isEmpty())
        return true;
    if (!m_pdvWarningOpen) {
        m_pdvWarningOpen = true;
        // The page is passed as a parameter because parameters are copied into the coroutine
        // frame. A capture would live in the temporary lambda, which is gone once this statement
        // ends, while the coroutine is still waiting.
        runDetached([](QPointer<HomePage> home) -> QCoro::Task<> {
            Confirmation warning = pdvNavigationWarning();
            co_await askConfirmation(home, std::move(warning));
            // Lets the next refused attempt show the warning again; skipped when the page was
            // destroyed while the warning was open.
            if (home)
                home->m_pdvWarningOpen = false;
        }(this));
    }
    return false;
}

HomePage *HomePage::containing(const QWidget *widget)
{
    // The search starts at the parent, so a page passed in does not find itself. A null widget
    // gives null.
    for (QWidget *ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *home = qobject_cast<HomePage *>(ancestor))
            return home;
    }
    return nullptr;
}

QWidget *HomePage::currentScreen() const
{
    return m_switcher->view();
}

QCoro::Task<> HomePage::selectTab(int index)
{
    // The bounds are tested before the index is used, since the array access itself checks
    // nothing.
    if (index < 0 || index >= homeTabCount || !m_factories[size_t(index)])
        co_return;
    const HomeTab tab = HomeTab(index);
    if (tab != HomeTab::pdv && !canLeavePdv())
        co_return;
    try {
        // A missing operator session becomes the same kind of failure as a refused permission, so
        // one handler shows both messages.
        if (!m_operatorSession)
            throw OperatorFailure(QStringLiteral("Faça login para continuar."));
        m_operatorSession->requirePermission(permissionOf(tab));
    } catch (const OperatorFailure &refusal) {
        showSnackBar(this, refusal.message(), {SnackBarKind::failure});
        co_return;
    }
    if (tab == HomeTab::pdv && m_cash) {
        // A load or a closing print running: the choice waits for nothing and does nothing.
        if (m_cash->isLoading() || m_cash->isOutputBusy())
            co_return;
        // The event loop runs while the session loads, so the page may be gone on resuming and its
        // members must not be touched before this is tested.
        const QPointer<HomePage> self(this);
        co_await m_cash->loadActiveSession();
        if (!self)
            co_return;
        // Judged by the session just loaded. When it is closed, the selected tab stays as it is
        // unless the user accepts the offer to open the cash.
        if (!m_cash->isOpen()) {
            co_await offerCashOpening();
            co_return;
        }
    }
    // The cart may have changed while the selection waited.
    if (tab != HomeTab::pdv && !canLeavePdv())
        co_return;
    // Must be set before the rebuild, which works out the visible tab from it.
    m_selectedTab = index;
    rebuild();
    // The dashboard reloads at every selection, also of the tab already shown.
    if (tab == HomeTab::dashboard) {
        // Runs detached, so the selection finishes without waiting for the figures.
        if (auto *dashboard = m_providers.find<DashboardProvider>())
            runDetached(dashboard->load());
    }
}

// Dereferences the cash provider without a test, so it may be called only where that provider is
// known to exist, as the sale branch of the selection ensures.
QCoro::Task<> HomePage::offerCashOpening()
{
    const QPointer<HomePage> self(this);
    Confirmation question = cashClosedQuestion();
    const bool open = co_await askConfirmation(this, std::move(question));
    // Any other answer leaves the selected tab unchanged.
    if (!open || !self)
        co_return;
    m_selectedTab = int(HomeTab::cashRegister);
    // Puts the cash screen up first, so the opening dialog appears over it.
    rebuild();
    co_await OpenCashDialog::show(*m_cash, this);
}

void HomePage::requestSync()
{
    runDetached(openSyncPanel());
}

QCoro::Task<> HomePage::openSyncPanel()
{
    // The provider is tested first: without one the request ends silently, and no cart warning
    // appears.
    if (!m_providers.find<SyncProvider>() || !canLeavePdv())
        co_return;
    try {
        if (m_operatorSession)
            m_operatorSession->requirePermission(OperatorPermission::administration);
    } catch (const OperatorFailure &refusal) {
        showSnackBar(this, refusal.message(), {SnackBarKind::failure});
        co_return;
    }
    // The cart may have changed while the permission was asked.
    if (canLeavePdv())
        co_await SyncPanelDialog::show(m_providers, this);
}

void HomePage::chooseSettings()
{
    if (!canLeavePdv())
        return;
    // Offered to administrators only, so no permission is asked again.
    m_selectedTab = int(HomeTab::settings);
    rebuild();
}

void HomePage::toggleTheme()
{
    if (m_theme)
        m_theme->toggleTheme();
}

void HomePage::checkOnboarding()
{
    // Runs at every rebuild and every change of the authentication state, so it has to leave
    // without effect in the usual case that nothing is pending.
    if (m_onboardingOpen || !m_auth || !m_auth->pendingIssuerOnboarding() || !administers())
        return;
    const IssuerProvider *issuers = m_providers.find<IssuerProvider>();
    if (!issuers || !m_providers.find<IssuerOnboardingOpener>())
        return;
    if (issuers->activeIssuer()) {
        // With a company already active the pending mark is dropped without showing a form. The
        // timer postpones this until control is back in the event loop, because the present call
        // may come from inside the provider's own change notice.
        QTimer::singleShot(0, this, [this] { m_auth->consumePendingIssuerOnboarding(); });
        return;
    }
    // Set here and not when the timer fires; otherwise another rebuild in between would queue a
    // second form.
    m_onboardingOpen = true;
    QTimer::singleShot(0, this, [this] { runDetached(openOnboardingForm()); });
}

QCoro::Task<> HomePage::openOnboardingForm()
{
    const std::optional<User> &user = m_auth->user();
    // The address given at registration takes precedence, and the signed-in user's own address
    // fills in when there is none.
    std::optional<QString> email = m_auth->registeredEmail();
    if (!email && user)
        email = user->userEmail;
    const std::optional<QString> phone = m_auth->registeredPhone();
    // Email and phone are already copied at this point, so the form does not depend on what the
    // provider keeps afterwards.
    m_auth->consumePendingIssuerOnboarding();
    const QPointer<HomePage> self(this);
    co_await m_providers.read<IssuerOnboardingOpener>().openOnboarding(this, email, phone);
    // Reopens the way for a later registration once the form has ended.
    if (self)
        m_onboardingOpen = false;
}

void HomePage::rebuild()
{
    // Repeated here because a change of operator may bring in an administrator, which the form
    // waits for.
    checkOnboarding();
    QList<HomeTab> entries;
    for (int tab = 0; tab < homeTabCount; ++tab) {
        if (offersTab(HomeTab(tab)))
            entries.append(HomeTab(tab));
    }
    // May differ from the selected tab; the sidebar marks the one that is really on view.
    const std::optional<HomeTab> shown = effectiveTab();
    m_sidebar->setEntries(entries, shown);
    m_sidebar->setSettingsShown(offersTab(HomeTab::settings));
    m_sidebar->setSalespersonsShown(administers());
    m_sidebar->setSyncPanelShown(administers() && m_providers.find<SyncProvider>());
    m_sidebar->setProfileLabel(operatorLabel());
    m_topBar->setWelcome(welcomeText());

    // An empty record differs from every tab. After the cash session opens with the sale selected,
    // the record has been cleared, so the sale screen is created anew. With the same tab and a
    // view in place, nothing is replaced and the screen keeps its state.
    if (shown != m_shownTab || !m_switcher->view()) {
        // The cash screen standing in for the sale comes at once, without the transition.
        const bool standsIn = shown == HomeTab::cashRegister && cashSessionMissing();
        // Worked out before the record is overwritten. A transition needs a tab before and a tab
        // after, so the first screen and one forced by clearing the record appear without it.
        const bool animated = m_shownTab.has_value() && shown.has_value() && !standsIn;
        m_shownTab = shown;
        m_switcher->setView(shown ? m_factories[size_t(*shown)]() : nullptr, animated);
    }
}

void HomePage::retranslate()
{
    const AppLocalizations *texts = AppLocalizations::of(m_locale);
    // The sidebar takes new labels in place, unlike the screens, which have to be created again.
    m_sidebar->setLabels(texts);
    if (m_locale)
        m_topBar->setLanguage(m_locale->languageCode());
    // Screens read their texts when they are built: a new language builds the shown one again.
    const QString language = m_locale ? m_locale->languageCode() : QString();
    // A notice that repeats the current language leaves the shown screen alone.
    if (language != m_language) {
        m_language = language;
        m_shownTab.reset();
    }
    rebuild();
}

QString HomePage::operatorLabel() const
{
    const auto actor = m_operatorSession ? m_operatorSession->actor() : std::nullopt;
    if (!actor)
        return AppLocalizations::textOrFallback(AppLocalizations::of(m_locale),
                                                QStringLiteral("home_operator"));
    // Both values go into a single arg call, so a name that itself contains a place marker is not
    // substituted again. An administrator named Ana gives "Ana (Administrador)"; any role other
    // than admin is labelled "Vendedor".
    return QStringLiteral("%1 (%2)").arg(actor->userName, actor->role == OperatorRole::admin
                                                              ? QStringLiteral("Administrador")
                                                              : QStringLiteral("Vendedor"));
}

QString HomePage::welcomeText() const
{
    // Works without an operator session too: the actor is then empty and the general greeting is
    // used. With the name Ana the text is "Bem-vindo, Ana!".
    const auto actor = m_operatorSession ? m_operatorSession->actor() : std::nullopt;
    if (actor)
        return QStringLiteral("Bem-vindo, %1!").arg(actor->userName);
    return AppLocalizations::textOrFallback(AppLocalizations::of(m_locale),
                                            QStringLiteral("home_welcome_back"));
}

} // namespace pellacorda
