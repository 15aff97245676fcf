/*
 * Checks that a sync configuration is changed by making copies, and that the access token alone
 * decides whether the cloud can be used. The values are built in memory, without a backend or
 * storage.
 */
#include "features/sync/domain/sync_config.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(SyncConfig, CopiesKeepWhatTheyAreNotGivenAndNeverClearAField)
{
    const SyncConfig session = SyncConfig(QStringLiteral("https://api.loja"))
                                   .copyWith({.authToken = "access-1",
                                              .refreshToken = "refresh-1",
                                              .branchOwnerId = "branch-7"});
    const TimePoint now = std::chrono::system_clock::now();

    const SyncConfig synced = session.copyWith({.lastSyncAt = now});
    EXPECT_EQ(synced.baseUrl(), "https://api.loja");
    EXPECT_EQ(synced.authToken(), "access-1");
    EXPECT_EQ(synced.refreshToken(), "refresh-1");
    EXPECT_EQ(synced.branchOwnerId(), "branch-7");
    EXPECT_EQ(synced.lastSyncAt(), now);
    // A field given as nullopt counts as not given, so copyWith cannot be used to remove a token.
    EXPECT_EQ(synced.copyWith({.authToken = std::nullopt}).authToken(), "access-1");
    EXPECT_EQ(session.copyWith({.baseUrl = "https://outra"}).baseUrl(), "https://outra");
}

TEST(SyncConfig, OnlyANonEmptyAccessTokenOpensTheCloud)
{
    const SyncConfig none(QStringLiteral("https://api.loja"));
    // An empty token is present but must count like a missing one, so testing only for presence
    // would not be enough.
    const SyncConfig empty = none.copyWith({.authToken = ""});
    const SyncConfig signedIn = none.copyWith({.authToken = "a"});
    for (const auto &[config, expected] :
         {std::pair{none, false}, std::pair{empty, false}, std::pair{signedIn, true}}) {
        EXPECT_EQ(config.isConfigured(), expected);
        EXPECT_EQ(config.canSyncWithCloud(), expected);
    }
}

} // namespace
} // namespace pellacorda
