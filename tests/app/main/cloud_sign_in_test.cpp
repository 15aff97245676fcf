// The sign-in flows with the cloud sync behind them, over the fake cloud: a sign-in opens the
// cloud session and runs the first sync, continuing as the remembered account restores its
// session, and choosing another account or signing out ends it.
#include "main/cloud_sign_in.h"

#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "features/auth/ui/login_page.h"
#include "features/issuer/application/issuer_provider.h"
#include "main/auth_gate.h"
#include "main/confirm_logout.h"
#include "main/shell_sign_in_hooks.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

struct CloudSignIn : fixtures::SyncFixture
{
    // The tree holds the fixture's own service, session, sign-in state and sync provider, so the
    // code under test and the assertions work on the same objects. The hooks differ: a factory
    // builds them from the tree itself, which gives the login page the shell's real cloud
    // behaviour rather than a stub.
    CloudSignIn()
    {
        // The address an administrator set for this shop's server.
        provider().updateConfig(base());
        tree.addValue(service());
        tree.addValue(operatorSession.session);
        tree.addValue(authState);
        tree.addValue(provider());
        tree.addCreated<SignInHooks>(
            [](ProviderTree &providers) { return std::make_unique<ShellSignInHooks>(providers); });
    }

    // Logs in through AuthProvider alone, without the login page, and opens no cloud session; each
    // test starts or restores that itself. The ASSERT leaves only this helper, so after a failed
    // login the test body still runs on.
    void signInLocally()
    {
        ASSERT_TRUE(awaitTask(
            authState.login(cloud.account().email, cloud.account().password, base(), {}, false)));
    }

    // Reads the session store anew on each call, so a test sees what is stored now; nullopt means
    // that no cloud session is remembered.
    std::optional<SyncSessionSnapshot> remembered() { return awaitTask(sessionStore.read()); }

    // Declared ahead of the store whose lambda reads its path, so the folder is still there when
    // the store is destroyed.
    QTemporaryDir folder;
    WindowsRememberedAccessStore rememberedAccess{protector, [this] { return folder.path(); }};
    AuthProvider authState{rememberedAccess, auth, accounts};
    ProviderTree tree;
};

// Calls connectCloudAfterSignIn directly and runs twice, once with a branch list and once without.
// The local company must survive both runs, while the active company is compared with the
// backend's branch only when a list arrived.
TEST(CloudSignIn, TheCompanyFollowsTheBackendsBranchesAndAFailedListKeepsTheLocalOne)
{
    for (const bool listFails : {false, true}) {
        SCOPED_TRACE(listFails ? "the branch list failed" : "the backend listed its branch");
        CloudSignIn s;
        // Stored before the provider exists and under an id that the backend's branch does not
        // share, so its survival can be told apart from the branch being added.
        s.addIssuer("local-1", "Loja Local Ltda", nullptr, 1);
        IssuerProvider issuers(s.operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), s.issuers);
        s.tree.addValue(issuers);
        Issuer branch;
        // The branch carries the account's own branchOwnerId, the id that the active company is
        // expected to have after the sign-in.
        branch.id = s.cloud.account().branchOwnerId;
        branch.name = QStringLiteral("Loja da Nuvem Ltda");
        branch.document = QStringLiteral("12345678000190");
        branch.isActive = true;
        branch.syncStatus = IssuerSyncStatus::synced;
        // None stands for a list the backend could not give.
        s.branches.answer = listFails ? std::nullopt : std::optional(QList<Issuer>{branch});
        s.signInLocally();

        awaitTask(
            connectCloudAfterSignIn(s.tree, s.cloud.account().email, s.cloud.account().password));

        // The ids come from the fixture's stored issuers and not from the provider, so the check
        // covers what was kept in storage and not just what is shown.
        QStringList stored;
        for (const Issuer &issuer : s.issuers.getAllIssuers())
            stored.append(issuer.id);
        EXPECT_TRUE(stored.contains(QStringLiteral("local-1"))) << "nothing local is wiped";
        if (!listFails) {
            ASSERT_TRUE(issuers.activeIssuer().has_value());
            EXPECT_EQ(issuers.activeIssuer()->id, s.cloud.account().branchOwnerId);
        }
        ASSERT_TRUE(s.settled());
    }
}

// Goes through the page's own fields and button, so the hooks registered in the tree have to carry
// the local login on to the cloud.
TEST(CloudSignIn, SigningInOpensTheCloudSessionAndRunsTheFirstSync)
{
    CloudSignIn s;
    LoginPage page(s.tree);
    page.show();
    page.findChild<QLineEdit *>(QStringLiteral("email_field"))->setText(s.cloud.account().email);
    page.findChild<QLineEdit *>(QStringLiteral("password_field"))
        ->setText(s.cloud.account().password);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("login_button")),
                      Qt::LeftButton);
    // The click returns before the login and the sync are done. A last result exists only once a
    // run has ended, so waiting for it covers the whole chain, for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.provider().lastResult().has_value(); }, 10000));

    ASSERT_TRUE(s.authState.user().has_value());
    // A password sign-in yields accessToken, while a restored session yields renewedAccessToken;
    // comparing the exact token shows which path was taken.
    EXPECT_EQ(s.provider().config().authToken(), s.cloud.account().accessToken);
    EXPECT_EQ(s.provider().connectedEmail(), s.cloud.account().email);
    EXPECT_TRUE(s.provider().lastResult()->isSuccess);
    EXPECT_EQ(s.provider().config().lastSyncAt(), s.now);
    EXPECT_FALSE(s.backend.requestsTo(QStringLiteral("/api/v1/products/")).empty())
        << "the first run asked for the catalog";
    ASSERT_TRUE(s.settled());
}

// The stored session is the same in both rounds except for its email, so the email alone decides
// whether it is restored.
TEST(CloudSignIn, ContinuingAsTheRememberedAccountRestoresItsCloudSessionOnly)
{
    for (const bool sameAccount : {true, false}) {
        SCOPED_TRACE(sameAccount);
        CloudSignIn s;
        s.signInLocally();
        // Written after the local login and before the resume, so the resume is the step that
        // finds it.
        awaitTask(s.sessionStore.write(
            {.email = sameAccount ? s.cloud.account().email : QStringLiteral("outra@loja.com"),
             .refreshToken = s.cloud.account().refreshToken,
             .branchOwnerId = s.cloud.account().branchOwnerId,
             .baseUrl = s.base()}));

        awaitTask(resumeCloudSession(s.tree, s.cloud.account().email));
        // With another person's session stored, the resume must stop before the network: the sync
        // stays unconfigured and the refresh token is never sent.
        if (!sameAccount) {
            EXPECT_FALSE(s.provider().config().isConfigured());
            EXPECT_TRUE(s.backend.requestsTo(QStringLiteral("/api/token/refresh/")).empty());
            continue;
        }
        EXPECT_EQ(s.provider().config().authToken(), s.cloud.account().renewedAccessToken);
        EXPECT_EQ(s.provider().config().branchOwnerId(), s.cloud.account().branchOwnerId);
        ASSERT_TRUE(s.settled());
        ASSERT_TRUE(s.provider().lastResult().has_value());
        EXPECT_TRUE(s.provider().lastResult()->isSuccess);
    }
}

// Both ways out must leave the same state: no configured session, an idle status without error,
// the default address and nothing remembered.
TEST(CloudSignIn, AnotherAccountOrALogoutEndsTheCloudSession)
{
    for (const bool logout : {false, true}) {
        SCOPED_TRACE(logout ? "logout" : "Entrar com outra conta");
        CloudSignIn s;
        s.signIn();
        // Without a remembered session at the start, the final check that it is gone would pass
        // for no reason.
        ASSERT_TRUE(s.remembered().has_value());
        QWidget window;
        window.show();
        if (logout) {
            // The logout asks nothing when nobody is signed in, so this branch needs a local user
            // besides the cloud session.
            s.signInLocally();
            // Started detached because the task waits for the dialog's answer; awaiting it here
            // would never reach the click below.
            runDetached(confirmCompanyLogout(&window, s.tree));
            QMessageBox *dialog = window.findChild<QMessageBox *>();
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("logout_yes")),
                              Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !s.authState.user().has_value(); }));
        } else {
            LoginPage page(s.tree);
            awaitTask(page.handleUseAnotherAccount());
        }
        QTest::qWait(20);
        EXPECT_FALSE(s.provider().config().isConfigured());
        EXPECT_EQ(s.provider().status(), SyncStatusState::idle);
        EXPECT_EQ(s.provider().lastError(), std::nullopt);
        // The constructor had set the fake server's address, so the default here shows that the
        // address was reset along with the session.
        EXPECT_EQ(s.provider().config().baseUrl(), fixtures::defaultSyncBase);
        EXPECT_EQ(s.remembered(), std::nullopt);
    }
}

// The session is stored first, the gate is shown next and the login comes last, so it is the
// gate's reaction to the new user that restores the session. Nothing here calls
// resumeCloudSession.
TEST(CloudSignIn, TheGateRestoresTheSignedInUsersRememberedCloudSession)
{
    CloudSignIn s;
    awaitTask(s.sessionStore.write({.email = s.cloud.account().email,
                                    .refreshToken = s.cloud.account().refreshToken,
                                    .branchOwnerId = s.cloud.account().branchOwnerId,
                                    .baseUrl = s.base()}));
    AuthGate gate(s.tree, AuthGate::ScreensFactory{});
    gate.show();
    s.signInLocally();
    // The gate restores the session on its own time after the login returns, so the test polls for
    // the configuration before it reads the token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.provider().config().isConfigured(); }));
    EXPECT_EQ(s.provider().config().authToken(), s.cloud.account().renewedAccessToken);
    EXPECT_EQ(s.provider().connectedEmail(), s.cloud.account().email);
    EXPECT_TRUE(bool(s.provider().onSessionRestored));
    ASSERT_TRUE(s.settled()) << "the restore asks for a background run";
}

} // namespace
} // namespace pellacorda
