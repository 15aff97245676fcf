/*
 * Checks when the shell opens the company form after an account has been registered. Each row
 * registers an account, which sets a pending flag in the auth state, then binds an operator,
 * stores an issuer if the row asks for one, and builds the shell over all of it. A recording
 * opener takes the place of the form, so the openings and the contact data passed can be compared.
 * The issuers are loaded before the shell is built, because whether one exists decides the
 * outcome.
 */
#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_onboarding_opener.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "main/home_page.h"
#include "support/await_task.h"
#include "support/operator_session_fixture.h"
#include "support/scoped_backend_address.h"
#include "support/sign_in_fixture.h"
#include "support/unused_company_lookup.h"

#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Records each company form it is asked to open; the form closes at once.
struct RecordingOnboardingOpener : IssuerOnboardingOpener
{
    QCoro::Task<>
    openOnboarding(QWidget *, std::optional<QString> email, std::optional<QString> phone) override
    {
        // A missing email or phone is kept as an empty string, so an entry has two parts whatever
        // was passed.
        opened.append({email.value_or(QString()), phone.value_or(QString())});
        co_return;
    }
    QList<QStringList> opened;
};

TEST(HomeOnboardingTest, TheCompanyFormOpensOnceAfterARegistrationForAnAdministratorWithoutIssuer)
{
    const struct
    {
        const char *name;
        bool salesperson;
        bool hasIssuer;
        int formsOpened;
        // The flag after the run: cleared for an administrator, with or without an issuer, and
        // kept for a salesperson.
        bool stillPending;
    } rows[] = {
        {"an administrator without issuer gets the form once", false, false, 1, false},
        {"an existing issuer clears the flag and opens nothing", false, true, 0, false},
        {"a salesperson never gets the form", true, false, 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::SignInFixture signIn;
        ASSERT_TRUE(fixtures::awaitTask(signIn.auth.registerAccount(
            signIn.backend.baseAddress(), signIn.account.email, QStringLiteral("Dona Maria"),
            [](std::optional<AccountScope>) -> QCoro::Task<> { co_return; },
            signIn.account.password, QStringLiteral("(91) 99999-9999"))));
        ASSERT_TRUE(signIn.auth.pendingIssuerOnboarding());

        fixtures::OperatorSessionFixture operators;
        if (row.salesperson)
            operators.bindSalesperson();
        else
            operators.bindAdministrator();
        SqliteIssuerRepository store(signIn.database.service());
        if (row.hasIssuer) {
            Issuer issuer;
            issuer.id = QStringLiteral("branch-7");
            issuer.name = QStringLiteral("Loja da Ana Ltda");
            store.saveIssuer(issuer);
        }
        IssuerProvider issuers(operators.session, std::make_unique<fixtures::UnusedCompanyLookup>(),
                               store);
        fixtures::awaitTask(issuers.load());
        RecordingOnboardingOpener opener;
        ProviderTree tree;
        tree.addValue(signIn.auth);
        tree.addValue(operators.session);
        tree.addValue(issuers);
        // The explicit template argument registers the opener under its interface; without it the
        // type would be deduced as the recording struct.
        tree.addValue<IssuerOnboardingOpener>(opener);

        HomePage home(tree, {});
        home.show();
        // The test never opens the form itself, so the event loop gets time to run whatever the
        // shell has queued.
        QTest::qWait(20);
        // Later builds of the shell open nothing more.
        operators.session.bindCompany(QStringLiteral("adm-1"), row.salesperson,
                                      QStringLiteral("Ana Souza"));
        QTest::qWait(20);

        EXPECT_EQ(opener.opened.size(), row.formsOpened);
        if (row.formsOpened) {
            // The phone registered as (91) 99999-9999 arrives as digits only, 91999999999.
            EXPECT_EQ(opener.opened.front(),
                      (QStringList{signIn.account.email, QStringLiteral("91999999999")}));
        }
        EXPECT_EQ(signIn.auth.pendingIssuerOnboarding(), row.stillPending);
    }
}

} // namespace
} // namespace pellacorda
