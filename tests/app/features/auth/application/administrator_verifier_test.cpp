/*
 * Drives the administrator check through a table of logins, with a real SQLite account repository
 * and an HTTP client talking to a fake backend. A login that has a local copy is settled by that
 * copy; the other filled-in logins go to the backend, which must accept the password and return an
 * administrator's profile. When the session names a branch, a backend administrator must also
 * belong to it. Each row builds its own backend, database and host, so no account or recorded
 * request carries over to the next.
 */
#include "features/auth/application/administrator_verifier.h"

#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/local_account_fixture.h"
#include "support/secure_session_host.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::FakeBackend;
using fixtures::FakeResponse;
using namespace std::chrono_literals;

TEST(AdministratorVerifierTest, OnlyAdministratorsOfThisShopAreAccepted)
{
    const OperatorIdentity localAdmin{"local-1", "Gerente", OperatorRole::admin};
    const OperatorIdentity owner{"42", "Dona Maria", OperatorRole::admin};
    struct Row
    {
        const char *name;
        // Empty leaves the local database without accounts, so a filled-in login has to go to the
        // backend.
        std::optional<int> localAccessType; // a local copy of gerente@loja.com
        QString login;
        QString password;
        int backendAccessType;
        bool profileAnswers;
        // Empty means the session names no branch, and then a backend administrator is accepted
        // without a branch match.
        std::optional<QString> sessionBranch;
        std::optional<OperatorIdentity> identity;
        bool backendAsked;
    };
    // The spaces and capitals check that the login is normalised before it is used.
    const QString ownerLogin = QStringLiteral(" DONA@loja.com.br ");
    const Row rows[] = {
        {"a local administrator", 1, " Gerente@Loja.com ", "local1", 1, true, {}, localAdmin, false},
        {"a local salesperson", 2, "gerente@loja.com", "local1", 1, true, {}, std::nullopt, false},
        {"a blank login", {}, "  ", "segredo1", 1, true, {}, std::nullopt, false},
        {"an empty password", {}, ownerLogin, "", 1, true, {}, std::nullopt, false},
        {"a backend administrator whose profile was read", {}, ownerLogin, "segredo1", 1, true, {},
         owner, true},
        {"a backend account without a readable profile", {}, ownerLogin, "segredo1", 1, false, {},
         std::nullopt, true},
        {"a backend salesperson", {}, ownerLogin, "segredo1", 2, true, {}, std::nullopt, true},
        {"wrong credentials", {}, ownerLogin, "errada", 1, true, {}, std::nullopt, true},
        {"an administrator of the session's branch owner", {}, ownerLogin, "segredo1", 1, true,
         "branch-7", owner, true},
        {"an administrator of another shop", {}, ownerLogin, "segredo1", 1, true, "branch-9",
         std::nullopt, true},
    };
    FakeBackend::trustTestAuthority();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeBackend backend;
        fixtures::FakeAccount account;
        account.accessType = row.backendAccessType;
        fixtures::serveAccount(backend, account);
        // Set after serveAccount so that the 500 answer replaces the profile. The password is
        // still right in that row, yet the expected identity is none.
        if (!row.profileAnswers)
            backend.on("GET", "/api/v1/users/", FakeResponse::json(500, {}));
        fixtures::TestDatabase database;
        fixtures::SecureSessionHost host;
        SqliteAuthRepository accounts(database.service(), host.protector);
        if (row.localAccessType)
            accounts.registerLocalAccount(fixtures::syncedLocalAccount(
                "local-1", "Gerente", "gerente@loja.com", "local1", *row.localAccessType));
        HttpAuthRemoteDataSource remote(nullptr, 3000ms);
        const auto verify = makeAdministratorVerifier(
            accounts, remote,
            {[&backend] { return std::optional<QString>(backend.baseAddress()); },
             [&row] { return row.sessionBranch; }});

        EXPECT_EQ(fixtures::awaitTask(verify(row.login, row.password)), row.identity);
        // The local salesperson row is refused with no request sent, although its backend account
        // has access type 1: a local copy is final and the backend is not a second chance.
        EXPECT_EQ(!backend.requests().empty(), row.backendAsked);
    }
}

} // namespace
} // namespace pellacorda
