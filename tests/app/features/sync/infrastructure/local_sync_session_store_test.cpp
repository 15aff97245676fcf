/*
 * Checks how a sync session becomes one JSON text in the preferences and comes back. A write
 * passes the refresh token through a protector before storing it; a read undoes that, accepts an
 * older layout with a clear token, and treats damaged text as no session. The fixture joins the
 * store to a preferences file and a fake protector, so the tests can plant raw text, make
 * protection fail and look at what is left under the key.
 */
#include "features/sync/infrastructure/local_sync_session_store.h"

#include "core/config/preferences_store.h"
#include "support/await_task.h"
#include "support/fake_session_protector.h"
#include "support/preference_files.h"
#include "support/scoped_backend_address.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeSessionProtector;

struct StoreFixture
{
    fixtures::ScopedBackendAddress backendAddress{"https://backend.example"};

    QString stored() const
    {
        // The marker stands for an absent key, so a removed record can be told from a blank one.
        return preferences.getString(LocalSyncSessionStore::key).value_or(QStringLiteral("<none>"));
    }
    void storeText(const QString &text) { preferences.setString(LocalSyncSessionStore::key, text); }

    // Members are built in this order: the file helper supplies the path for the preferences, and
    // the store takes both the preferences and the protector, so it must come last.
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    FakeSessionProtector protector;
    LocalSyncSessionStore store{preferences, protector};
};

QString protectedBase64(const QByteArray &token)
{
    return QString::fromLatin1(FakeSessionProtector::protectedForm(token).toBase64());
}

TEST(LocalSyncSessionStore, WritesTheTokenProtectedAndReadsItBack)
{
    StoreFixture fixture;
    const SyncSessionSnapshot snapshot{"dona@loja.com.br", "refresh-ç", "branch-7",
                                       "https://api.loja"};
    awaitTask(fixture.store.write(snapshot));

    // The whole text is compared, which also fixes the field order and the compact layout.
    EXPECT_EQ(fixture.stored(),
              QStringLiteral("{\"email\":\"dona@loja.com.br\",\"protectedRefreshToken\":\"%1\","
                             "\"branchOwnerId\":\"branch-7\",\"baseUrl\":\"https://api.loja\"}")
                  .arg(protectedBase64("refresh-ç")));
    EXPECT_EQ(awaitTask(fixture.store.read()), snapshot);

    awaitTask(fixture.store.clear());
    EXPECT_FALSE(fixture.preferences.contains(LocalSyncSessionStore::key));
    EXPECT_EQ(awaitTask(fixture.store.read()), std::nullopt);
}

TEST(LocalSyncSessionStore, AnEarlierClearRecordIsRestoredAndRewrittenProtected)
{
    StoreFixture fixture;
    fixture.storeText(QStringLiteral(
        R"({"refreshToken":"legacy-1","email":" Dona@Loja.com.br ","branchOwnerId":null})"));

    const auto snapshot = awaitTask(fixture.store.read());

    ASSERT_TRUE(snapshot);
    // The email comes back trimmed and in lower case, the null branch as nullopt, and the missing
    // base URL as the scoped backend address.
    EXPECT_EQ(*snapshot, (SyncSessionSnapshot{"dona@loja.com.br", "legacy-1", std::nullopt,
                                              "https://backend.example"}));
    // The read alone caused this rewrite, so the clear token no longer sits in storage.
    EXPECT_EQ(fixture.stored(),
              QStringLiteral("{\"email\":\"dona@loja.com.br\",\"protectedRefreshToken\":\"%1\","
                             "\"branchOwnerId\":null,\"baseUrl\":\"https://backend.example\"}")
                  .arg(protectedBase64("legacy-1")));
}

TEST(LocalSyncSessionStore, UnreadableRecordsReadAsNoSession)
{
    // A properly protected token makes sure that the other fields are the reason a record is
    // refused.
    const QString token = protectedBase64("refresh-1");
    for (const QString &text : {
             QStringLiteral(""),
             QStringLiteral("   "),
             QStringLiteral("not json"),
             QStringLiteral("[1]"),
             QStringLiteral(R"({"email":"","protectedRefreshToken":"%1"})").arg(token),
             QStringLiteral(R"({"email":"a@b.c"})"),
             QStringLiteral(R"({"email":7,"protectedRefreshToken":"%1"})").arg(token),
             QStringLiteral(R"({"email":"a@b.c","protectedRefreshToken":"%1","baseUrl":1})")
                 .arg(token),
             QStringLiteral(R"({"email":"a@b.c","protectedRefreshToken":"***"})"),
             QStringLiteral(R"({"email":"a@b.c","protectedRefreshToken":"%1"})")
                 .arg(QString::fromLatin1(QByteArray("not protected").toBase64())),
         }) {
        SCOPED_TRACE(text.toStdString());
        StoreFixture fixture;
        fixture.storeText(text);
        EXPECT_EQ(awaitTask(fixture.store.read()), std::nullopt);
    }
}

TEST(LocalSyncSessionStore, AFailingProtectionLeavesNoRecordBehind)
{
    StoreFixture fixture;
    awaitTask(fixture.store.write({"dona@loja.com.br", "refresh-1", std::nullopt, "https://a"}));
    fixture.protector.failure = QStringLiteral("Proteção da sessão indisponível.");

    // The first record must go too, or a later read would bring back refresh-1 after a write of
    // refresh-2.
    awaitTask(fixture.store.write({"dona@loja.com.br", "refresh-2", std::nullopt, "https://a"}));
    EXPECT_FALSE(fixture.preferences.contains(LocalSyncSessionStore::key));

    // Nor does an earlier clear record survive a failed rewrite.
    fixture.storeText(QStringLiteral(R"({"email":"a@b.c","refreshToken":"legacy"})"));
    // The caller still gets the token from this read, even though it could not be stored again.
    EXPECT_EQ(awaitTask(fixture.store.read())->refreshToken, "legacy");
    EXPECT_FALSE(fixture.preferences.contains(LocalSyncSessionStore::key));
}

} // namespace
} // namespace pellacorda
