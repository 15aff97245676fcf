#pragma once

// The account flows over a private database, a remembered-access file in a folder of its own, a
// fake data protection and the fake backend serving one account.
#include "features/auth/application/auth_provider.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "support/fake_backend.h"
#include "support/fake_session_protector.h"
#include "support/local_account_fixture.h"
#include "support/test_database.h"

#include <QTemporaryDir>

namespace pellacorda::fixtures {

struct SignInFixture
{
    SignInFixture()
    {
        FakeBackend::trustTestAuthority();
        serveAccount(backend, account);
    }

    // The local copy of `email` with `password`, as a sign-in would have stored it.
    LocalAccount storeLocalAccount(const QString &email,
                                   const QString &password,
                                   const QString &id = QStringLiteral("local-1"))
    {
        return accounts.registerLocalAccount(
            syncedLocalAccount(id, QStringLiteral("Ana Souza"), email, password));
    }

    TimePoint now = std::chrono::system_clock::now();
    FakeBackend backend;
    FakeAccount account;
    TestDatabase database;
    FakeSessionProtector protector;
    SqliteAuthRepository accounts{database.service(), protector};
    HttpAuthRemoteDataSource remote;
    QTemporaryDir folder;
    WindowsRememberedAccessStore store{protector, [this] { return folder.path(); }};
    AuthProvider auth{store, remote, accounts, [this] { return now; }};
};

} // namespace pellacorda::fixtures
