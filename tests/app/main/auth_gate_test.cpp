/*
 * Exercises the gate that picks the login, the company form or the home page from the state
 * published in a provider tree. The fixture stores a local account, publishes the account and
 * operator state, adds update and issuer state on request, and only then builds the gate. The
 * tests change that state by signing in or out, saving an issuer or checking for updates, and then
 * look at the view or the dialogs that result. The last one opens the diagnostics with F12 and
 * reads back the copied support code.
 */
#include "main/auth_gate.h"

#include "core/config/app_config.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/log_modal_dialog.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/issuer/ui/company_required_gate.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/ui/update_dialog.h"
#include "main/home_page.h"
#include "support/await_task.h"
#include "support/diagnostic_payload_reader.h"
#include "support/fake_updater.h"
#include "support/operator_session_fixture.h"
#include "support/screenshots.h"
#include "support/sign_in_fixture.h"
#include "support/unused_company_lookup.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The gate over a signed-out account store and an operator session of its own.
struct Gate : fixtures::SignInFixture
{
    // `updates`, when given, is published before the gate reads the tree; so is an issuer state
    // on the same database, with `withIssuers`.
    explicit Gate(UpdateProvider *updates = nullptr, bool withIssuers = false)
    {
        // signIn() passes no server address, so the account has to be in the local store before a
        // login can succeed.
        storeLocalAccount(account.email, account.password);
        tree.addValue(auth);
        tree.addValue(operators.session);
        if (updates)
            tree.addValue(*updates);
        if (withIssuers) {
            // Filled only on request. In the other tests the tree holds no issuer state, and a
            // sign-in then leads straight to the home page without a company check.
            issuers.emplace(operators.session, std::make_unique<fixtures::UnusedCompanyLookup>(),
                            issuerStore);
            tree.addValue(*issuers);
        }
        gate = std::make_unique<AuthGate>(tree, AuthGate::ScreensFactory{});
        gate->resize(1024, 700);
        gate->show();
    }

    void signIn()
    {
        // The login task is awaited, but the gate also reacts through the event loop. The short
        // wait lets it settle before callers look at currentView().
        fixtures::awaitTask(auth.login(account.email, account.password, std::nullopt, {}, false));
        QTest::qWait(10);
    }

    // The order of these members matters because they are destroyed in reverse: the gate goes
    // first, then the tree it reads, then the issuer state, and last the repository and the
    // session that state refers to.
    fixtures::OperatorSessionFixture operators;
    SqliteIssuerRepository issuerStore{database.service()};
    std::optional<IssuerProvider> issuers;
    ProviderTree tree;
    std::unique_ptr<AuthGate> gate;
};

TEST(AuthGateTest, WithoutAnActiveIssuerTheCompanyGateStaysUntilOneIsPublished)
{
    Gate g(nullptr, true);
    g.signIn();
    // The new database holds no issuer, so the sign-in stops at the company form instead of
    // reaching the home page.
    ASSERT_EQ(g.gate->currentView(), AuthGate::View::company);
    auto *company = qobject_cast<CompanyRequiredGate *>(g.gate->currentWidget());
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->currentView(), CompanyRequiredGate::View::companyForm);

    // A reload of the issuers keeps the gate (and what was typed on it) on screen.
    fixtures::awaitTask(g.issuers->load());
    QTest::qWait(10);
    // The pointers are compared because a rebuilt form would report the same view and yet have
    // lost its input.
    EXPECT_EQ(g.gate->currentWidget(), company);

    Issuer issuer;
    issuer.id = QStringLiteral("local-1");
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.document = QStringLiteral("11222333000181");
    issuer.stateRegistry = QStringLiteral("ISENTO");
    // Saving is enough to open the way: the test does not activate the issuer separately, and the
    // gate moves on to the home page.
    ASSERT_TRUE(fixtures::awaitTask(g.issuers->saveOrUpdateIssuer(issuer)));
    QTest::qWait(10);
    EXPECT_EQ(g.gate->currentView(), AuthGate::View::home);
}

TEST(AuthGateTest, TheHomeShowsForTheBoundOperatorAndASignOutLeadsBackToTheLogin)
{
    Gate g;
    EXPECT_EQ(g.gate->currentView(), AuthGate::View::login);

    g.signIn();
    ASSERT_TRUE(g.auth.user().has_value());
    // The sign-in binds the operator session to the account's user id, and the sign-out below
    // clears that binding again. Checking both ends keeps the gate's view and the operator session
    // in step.
    EXPECT_EQ(g.operators.session.boundUserId(), g.auth.user()->userId);
    EXPECT_EQ(g.gate->currentView(), AuthGate::View::home);
    EXPECT_NE(qobject_cast<HomePage *>(g.gate->currentWidget()), nullptr);

    fixtures::awaitTask(g.auth.logout());
    QTest::qWait(10);
    EXPECT_EQ(g.gate->currentView(), AuthGate::View::login);
    EXPECT_EQ(g.operators.session.boundUserId(), std::nullopt);
}

// Counts visible dialogs only, since findChildren also returns dialogs that are hidden but still
// owned by the window.
QList<UpdateDialog *> updateDialogs(QWidget &window)
{
    QList<UpdateDialog *> open;
    for (UpdateDialog *dialog : window.findChildren<UpdateDialog *>()) {
        if (dialog->isVisible())
            open << dialog;
    }
    return open;
}

TEST(AuthGateTest, AMandatoryUpdateOpensTheDialogOnceAndTheLoginShowsItsNotices)
{
    ApplicationTheme::apply(AppTheme::lightTheme());
    fixtures::FakeUpdateSource source;
    fixtures::RecordingInstallerLauncher launcher;
    source.manifest = fixtures::availableUpdate(true);
    UpdateProvider updates(source, &launcher, [](int) {});
    // The gate is built before the first check for updates, so the dialog has to come from the
    // provider's later notification and not from the state at construction. Being declared after
    // the provider, the gate is also destroyed before it.
    Gate g(&updates);
    EXPECT_TRUE(updateDialogs(*g.gate).isEmpty()) << "nothing known yet";

    fixtures::awaitTask(updates.checkForUpdates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updateDialogs(*g.gate).size() == 1; }));
    QWidget *login = g.gate->currentWidget();
    EXPECT_TRUE(login->findChild<QWidget *>(QStringLiteral("login_update_pill"))->isVisible());
    EXPECT_TRUE(login->findChild<QWidget *>(QStringLiteral("login_update_box"))->isVisible());
    // Deleted directly and not declined through dismissUpdate(). If no dialog returns below, the
    // reason is the gate's own rule of prompting once, not a refusal recorded in the provider.
    delete updateDialogs(*g.gate).first();
    EXPECT_TRUE(fixtures::saveScreenshot(*g.gate, QStringLiteral("update_login_notices.png")));

    // Later notifications and screens never open it again in this run.
    fixtures::awaitTask(updates.checkForUpdates());
    g.signIn();
    QTest::qWait(20);
    EXPECT_TRUE(updateDialogs(*g.gate).isEmpty());
    ASSERT_EQ(g.gate->currentView(), AuthGate::View::home);
    // The update is still known after its dialog is gone, so the home page keeps pointing to it
    // with a badge.
    auto *badge =
        g.gate->currentWidget()->findChild<QWidget *>(QStringLiteral("update_indicator_button"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_TRUE(fixtures::saveScreenshot(*g.gate, QStringLiteral("update_home_badge.png")));
}

TEST(AuthGateTest, ADeclinedOrOptionalUpdateIsNeverPromptedByTheGate)
{
    fixtures::FakeUpdateSource source;
    fixtures::RecordingInstallerLauncher launcher;
    source.manifest = fixtures::availableUpdate(false);
    UpdateProvider updates(source, &launcher, [](int) {});
    Gate g(&updates);
    fixtures::awaitTask(updates.checkForUpdates());
    // The absence of a dialog gives no condition to wait for, so the test allows a fixed 20 ms in
    // which a wrong prompt could appear.
    QTest::qWait(20);
    EXPECT_TRUE(updateDialogs(*g.gate).isEmpty());

    source.manifest = fixtures::availableUpdate(true);
    // The refusal comes before the check that fetches the mandatory manifest, so it has to outlast
    // that check: no dialog opens, and the login's update box exists but stays hidden.
    updates.dismissUpdate();
    fixtures::awaitTask(updates.checkForUpdates());
    QTest::qWait(20);
    EXPECT_TRUE(updateDialogs(*g.gate).isEmpty());
    EXPECT_FALSE(g.gate->currentWidget()
                     ->findChild<QWidget *>(QStringLiteral("login_update_box"))
                     ->isVisible());
}

TEST(AuthGateTest, TheDiagnosticsOnF12NameTheSignedInUser)
{
    Gate g;
    g.signIn();
    QTest::keyClick(g.gate.get(), Qt::Key_F12);
    LogModalDialog *dialog = nullptr;
    // Looks first for a visible dialog among the top-level windows. The fallback accepts a child
    // of the gate's window even if it is not visible yet.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<LogModalDialog *>(top); found && found->isVisible())
                dialog = found;
        }
        if (!dialog)
            dialog = g.gate->window()->findChild<LogModalDialog *>();
        return dialog != nullptr;
    }));
    dialog->copySupportCode();
    const QString copied = QApplication::clipboard()->text();
    // The label "Código: " is 8 characters long, so adding 8 to its position lands on the first
    // character of the code.
    const QString code = copied.mid(copied.indexOf(QStringLiteral("Código: ")) + 8);
    // If the code cannot be read, the raw clipboard text takes its place, and the failed check
    // below then prints what was really copied.
    const QString decoded =
        fixtures::readDiagnosticPayload(code, AppConfig::diagnosticScramblingKey())
            .value_or(copied);
    const QString email = g.account.email;
    // The diagnostics carry the address in masked form: the first two characters, three asterisks,
    // then everything from the @ on. For example, ana@loja becomes an***@loja.
    const QString masked = email.left(2) + QStringLiteral("***") + email.mid(email.indexOf(u'@'));
    EXPECT_TRUE(decoded.contains(QStringLiteral("user=") + masked)) << decoded.toStdString();
    dialog->reject();
    QTest::qWait(10);
}

} // namespace
} // namespace pellacorda
