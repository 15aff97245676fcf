/*
 * Checks who counts as an active operator and as an active administrator when the answer is put
 * together from the operator session and the stored local accounts. The fixture wires a session
 * provider, an access-mode store and an account repository to a test database, and supplies its
 * own administrator check and clock. The first test asks about several ids with one company bound.
 * The second follows one administrator consent through its grant, its expiry and its use, then
 * binds the same id as the company.
 */
#include "features/auth/application/session_operator_activity_checker.h"

#include "core/config/preferences_store.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "support/await_task.h"
#include "support/fake_session_protector.h"
#include "support/local_account_fixture.h"
#include "support/preference_files.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

// Members are initialised in the order they are declared, and later ones take earlier ones as
// arguments, so preferences must follow files, and checker must follow session and accounts.
struct Checker
{
    Checker()
    {
        session.initialize();
        LocalAccount seller = fixtures::syncedLocalAccount(
            QStringLiteral("local-seller"), QStringLiteral("Bia"), QStringLiteral("bia@loja.com"),
            QStringLiteral("senha"), 2);
        accounts.registerLocalAccount(seller);
        LocalAccount admin = fixtures::syncedLocalAccount(
            QStringLiteral("local-admin"), QStringLiteral("Ana"), QStringLiteral("ana@loja.com"),
            QStringLiteral("senha"), 1);
        // This account answers to two ids, local-admin and remote-admin; the rows below expect the
        // same result for both.
        admin.remoteUserId = QStringLiteral("remote-admin");
        accounts.registerLocalAccount(admin);
    }

    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocalAccessModeStore accessModeStore{preferences};
    TimePoint now = TimePoint{} + 1000h;
    // The administrator check grants web-admin whatever e-mail and password it gets. The clock is
    // read from now at each call, so a test moves time by changing that field.
    OperatorSessionProvider session{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return OperatorIdentity{QStringLiteral("web-admin"), QStringLiteral("Gil"),
                                       OperatorRole::admin};
        },
        accessModeStore, [this] { return now; }};
    fixtures::TestDatabase database;
    fixtures::FakeSessionProtector protector;
    SqliteAuthRepository accounts{database.service(), protector};
    SessionOperatorActivityChecker checker{session, accounts};
};

// Nothing fills the `operators` table, so it takes no part: every id is looked up the same way.
TEST(SessionOperatorActivityCheckerTest, OperatorsAndAdministratorsComeFromTheSessionAndAccounts)
{
    Checker c;
    c.session.bindCompany(QStringLiteral("web-seller"), true, QStringLiteral("Caio"));
    struct Row
    {
        const char *id;
        bool operatorActive;
        bool administratorActive;
    };
    // web-seller counts through the bind and the local ids through their accounts. web-admin is
    // refused because no consent is held here, and an empty id matches nobody.
    for (const Row &row : {Row{"web-seller", true, false}, Row{"local-seller", true, false},
                           Row{"local-admin", true, true}, Row{"remote-admin", true, true},
                           Row{"web-admin", false, false}, Row{"operator-default", false, false},
                           Row{"", false, false}}) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(c.checker.isActiveOperator(QString::fromLatin1(row.id)), row.operatorActive);
        EXPECT_EQ(c.checker.isActiveAdministrator(QString::fromLatin1(row.id)),
                  row.administratorActive);
    }
}

TEST(SessionOperatorActivityCheckerTest, AnAuthoriserCountsWhileTheConsentIsHeld)
{
    Checker c;
    c.session.bindCompany(QStringLiteral("web-seller"), true, QStringLiteral("Caio"));
    const OperationAuthorization consent = fixtures::awaitTask(c.session.authorizeAdministrator(
        AuthorizationAction::cancelSale, QStringLiteral("gil@loja.com"), QStringLiteral("senha"),
        QStringLiteral("sale-1"), QStringLiteral("cliente desistiu")));
    EXPECT_TRUE(c.checker.isActiveAdministrator(QStringLiteral("web-admin")));
    // After 601 seconds the consent no longer counts. The clock goes back before the consent is
    // consumed, so the last refusal comes from its use and not from its age.
    c.now += 601s;
    EXPECT_FALSE(c.checker.isActiveAdministrator(QStringLiteral("web-admin")));
    c.now -= 601s;
    c.session.consumeAuthorization(consent);
    EXPECT_FALSE(c.checker.isActiveAdministrator(QStringLiteral("web-admin")));

    // A bound administrator authorises their own operations.
    c.session.bindCompany(QStringLiteral("web-admin"), false, QStringLiteral("Gil"));
    EXPECT_TRUE(c.checker.isActiveAdministrator(QStringLiteral("web-admin")));
    EXPECT_TRUE(c.checker.isActiveOperator(QStringLiteral("web-admin")));
}

} // namespace
} // namespace pellacorda
