/*
 * Shows one view at a time, loading, login, company form or home, chosen from the sign-in,
 * operator-session and issuer state. Changes in those providers lead to rebuild(), which asks
 * chooseView() and swaps the widget only when the answer differs. Sign-in changes first pass
 * through bindOperatorCompany(), which hands the user to the operator session and may start
 * restoring the cloud session. Operator changes first pass through operatorChanged(), which closes
 * dialogs when the operator or the administrator rights are lost. Updater changes can open the
 * mandatory-release dialog but leave the view alone.
 */
#include "main/auth_gate.h"

#include "core/localization/locale_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/log_modal_dialog.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/ui/login_page.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/customer/application/customer_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/company_required_gate.h"
#include "features/sync/application/sync_provider.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/ui/update_dialog.h"
#include "features/updater/ui/update_notice.h"
#include "main/confirm_logout.h"
#include "main/home_page.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

QWidget *loadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("auth_gate_loading"));
    auto *layout = new QVBoxLayout(view);
    auto *indicator = new QProgressBar(view);
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(160, 6);
    layout->addWidget(indicator, 0, Qt::AlignCenter);
    return view;
}

// Its outcome is the sync's to show; nobody waits for it.
QCoro::Task<> restoreCloudSession(SyncProvider &sync, QString email)
{
    // The address is the coroutine's own copy, so it stays valid while the task is suspended,
    // after the caller's user is gone.
    co_await sync.tryRestoreSession(std::move(email));
}

} // namespace

AuthGate::AuthGate(ProviderTree &providers, ScreensFactory screens, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_screens(std::move(screens))
    , m_auth(providers.read<AuthProvider>())
    , m_operatorSession(providers.find<OperatorSessionProvider>())
    , m_updates(providers.find<UpdateProvider>())
    , m_issuers(providers.find<IssuerProvider>())
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("auth_gate"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The binding comes before the rebuild because chooseView() compares the bound user with the
    // signed-in one. In the other order a new user would first be judged against the old binding.
    connect(&m_auth, &ChangeNotifier::changed, this, [this] {
        bindOperatorCompany();
        rebuild();
    });
    if (m_operatorSession)
        connect(m_operatorSession, &ChangeNotifier::changed, this, [this] {
            operatorChanged();
            rebuild();
        });
    if (m_updates)
        connect(m_updates, &ChangeNotifier::changed, this, &AuthGate::promptMandatoryUpdate);
    if (m_issuers)
        connect(m_issuers, &ChangeNotifier::changed, this, &AuthGate::rebuild);
    // F12 opens the diagnostics over whichever view is shown; the dialog keeps itself single.
    auto *diagnostics = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // With window scope the key works wherever the focus is inside this window, not just in the
    // gate.
    diagnostics->setContext(Qt::WindowShortcut);
    connect(diagnostics, &QShortcut::activated, this, [this] {
        runDetached(LogModalDialog::show(window(), [this] {
            SupportContext context;
            if (const std::optional<User> &user = m_auth.user())
                context.userEmail = user->userEmail;
            if (m_issuers && m_issuers->activeIssuer()) {
                context.branchId = m_issuers->activeIssuer()->id;
                context.branchName = m_issuers->activeIssuer()->displayName();
            } else if (const SyncProvider *sync = m_providers.find<SyncProvider>()) {
                context.branchId = sync->config().branchOwnerId();
            }
            return context;
        }));
    });
    rebuild();
    if (m_updates)
        promptMandatoryUpdate();
    // Deferred to the event loop, so the first binding and any session restore start after
    // construction. The timer is tied to the gate and is dropped if the gate is destroyed first.
    QTimer::singleShot(0, this, [this] { bindOperatorCompany(); });
}

AuthGate::~AuthGate() = default;

// The first matching rule wins, so the order matters: restoring, then sign-in, then the operator
// binding, then the issuer. If user 7 is signed in while the operator session is still bound to
// user 3, the result is loading, whatever the issuers say. A missing operator session skips its
// rule, and a missing issuer provider leads straight to home.
AuthGate::View AuthGate::chooseView() const
{
    if (m_auth.isRestoring())
        return View::loading;
    const std::optional<User> &user = m_auth.user();
    if (user && m_auth.isLoading())
        return View::loading;
    if (!user)
        return View::login;
    if (m_operatorSession &&
        (!m_operatorSession->isInitialized() || m_operatorSession->boundUserId() != user->userId))
        return View::loading;
    if (!m_issuers || m_issuers->activeIssuer())
        return View::home;
    // Once the company gate is up, a reload of the issuers keeps it, and the form's typing with it.
    if (m_issuers->isLoading() && m_view != View::company)
        return View::loading;
    return View::company;
}

void AuthGate::rebuild()
{
    const View next = chooseView();
    // An unchanged choice keeps the widget and whatever was typed in it. m_hasView lets the first
    // call through, when m_view does not yet stand for a widget on screen.
    if (m_hasView && next == m_view)
        return;
    m_hasView = true;
    m_view = next;
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        // Handlers of the old view may still be running; it goes once they have returned.
        m_current->deleteLater();
    }
    switch (next) {
    case View::loading:
        m_current = loadingView();
        break;
    case View::login: {
        auto *login = new LoginPage(m_providers);
        // The notices get the login page as parent because they show or hide themselves already in
        // their constructors.
        if (m_updates)
            login->addUpdateNotices(new UpdateNotice(UpdateNotice::Kind::pill, *m_updates, login),
                                    new UpdateNotice(UpdateNotice::Kind::box, *m_updates, login));
        m_current = login;
        break;
    }
    case View::company:
        m_current = buildCompanyGate();
        break;
    case View::home:
        // An unset factory is not called; the home page then gets an empty list of screens.
        m_current =
            new HomePage(m_providers, m_screens ? m_screens() : std::vector<HomeTabScreen>{});
        break;
    }
    m_layout->addWidget(m_current);
    m_current->setFocus();
}

// Contact data from a registration takes precedence over the signed-in user's address; what is
// unknown stays empty. The logout handler captures the gate, which therefore has to outlive the
// form.
QWidget *AuthGate::buildCompanyGate()
{
    const std::optional<User> &user = m_auth.user();
    const auto *locale = m_providers.find<LocaleProvider>();
    CompanyGateOptions options{
        .isSalesperson = user && user->isSalesperson(),
        .userEmail = m_auth.registeredEmail()
                         ? m_auth.registeredEmail()
                         : (user ? std::optional<QString>(user->userEmail) : std::nullopt),
        .userPhone = m_auth.registeredPhone(),
        .countryCode = locale ? std::optional<QString>(locale->countryCode()) : std::nullopt,
        .onLogout = [this] { runDetached(confirmCompanyLogout(this, m_providers)); }};
    return new CompanyRequiredGate(m_providers, std::move(options));
}

void AuthGate::promptMandatoryUpdate()
{
    const std::optional<AppUpdateInfo> &info = m_updates->updateInfo();
    if (m_updatePromptShown || m_updates->status() != UpdateStatus::available ||
        m_updates->updateDismissed() || !info || !info->isMandatory)
        return;
    // Once per run, after the frame that saw it.
    m_updatePromptShown = true;
    // The flag is already set at this point, so further change signals arriving before the timer
    // fires cannot queue a second dialog.
    QTimer::singleShot(0, this, [this] { runDetached(UpdateDialog::show(*m_updates, this)); });
}

// Runs on each sign-in change and once after construction. With nobody signed in it binds an empty
// user, which releases the operator session from the former one, and stops before the sync part.
void AuthGate::bindOperatorCompany()
{
    const std::optional<User> user = m_auth.user();
    if (m_operatorSession) {
        m_operatorSession->setBusy(m_auth.isLoading());
        m_operatorSession->bindCompany(user ? std::optional<QString>(user->userId) : std::nullopt,
                                       user && user->isSalesperson(),
                                       user ? std::optional<QString>(user->userName)
                                            : std::nullopt);
    }
    auto *sync = m_providers.find<SyncProvider>();
    if (!user || !sync)
        return;
    // The gate is tested again before each reload because it may be destroyed while an earlier one
    // is suspended. The QPointer then reads null and the remaining provider pointers are not used.
    sync->onSessionRestored =
        [gate = QPointer<AuthGate>(this), issuers = m_providers.find<IssuerProvider>(),
         catalog = m_providers.find<CatalogProvider>(),
         customers = m_providers.find<CustomerProvider>()]() -> QCoro::Task<> {
        // Each reload on its own: one that fails never keeps the next from running.
        if (gate && issuers) {
            try {
                co_await issuers->load();
            } catch (const std::exception &) {
            }
        }
        if (gate && catalog) {
            try {
                co_await catalog->loadCatalog();
            } catch (const std::exception &) {
            }
        }
        if (gate && customers) {
            try {
                customers->loadCustomers();
            } catch (const std::exception &) {
            }
        }
    };
    // As this method runs repeatedly, a session that is already configured or a sync in progress
    // is left alone.
    if (!sync->config().isConfigured() && sync->status() != SyncStatusState::inProgress)
        runDetached(restoreCloudSession(*sync, user->userEmail));
}

// Compares the new state with the one remembered from the last call, so only a loss closes
// dialogs. When a cashier takes over from an administrator, bound stays true but the rights go
// from true to false, and the dialogs close. A first sign-in goes from false to true and closes
// nothing.
void AuthGate::operatorChanged()
{
    const bool bound =
        m_operatorSession->isInitialized() && m_operatorSession->boundUserId().has_value();
    const bool administers = m_operatorSession->canAdminister();
    const bool closeAll = (m_hadOperator && !bound) || (m_couldAdminister && !administers);
    // Stored before the early return, so the next signal is compared with this state even when
    // nothing closes.
    m_hadOperator = bound;
    m_couldAdminister = administers;
    if (!closeAll)
        return;
    // Waits until the signal's handlers have returned. The dialogs get reject(), so each type
    // decides what that means: UpdateDialog overrides it to do nothing and stays open.
    QTimer::singleShot(0, this, [this] {
        // A dialog without a parent is found only among the top-level widgets. The window() test
        // spares a dialog that holds the gate itself.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (dialog && dialog->isVisible() && dialog->window() != window())
                dialog->reject();
        }
        // Covers the dialogs parented inside this window; those closed by the first loop are no
        // longer visible and are skipped.
        for (QDialog *dialog : window()->findChildren<QDialog *>()) {
            if (dialog->isVisible())
                dialog->reject();
        }
    });
}

} // namespace pellacorda
