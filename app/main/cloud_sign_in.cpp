#include "main/cloud_sign_in.h"

#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"
#include "main/account_preparation.h"

namespace pellacorda {
namespace {

bool stillSignedIn(const AuthProvider &auth, const QString &userId)
{
    return auth.user() && auth.user()->userId == userId;
}

// A first run for the account just connected, then the states it fills reload, unless someone
// else signed in meanwhile.
QCoro::Task<>
bootstrapRun(ProviderTree &providers, AuthProvider &auth, SyncProvider &sync, const QString &userId)
{
    if (!sync.canSyncWithCloud() || !stillSignedIn(auth, userId))
        co_return;
    co_await sync.syncAll(true, true);
    if (stillSignedIn(auth, userId))
        co_await reloadAccountStates(providers);
}

// The company data follows the backend's branches once connected. Without branches the issuers
// are only read again: the connection removed the synced copies itself when the backend answered
// an empty list, and a failed fetch must never wipe the company data.
QCoro::Task<> takeCloudBranches(ProviderTree &providers, const SyncProvider &sync)
{
    IssuerProvider *issuers = providers.find<IssuerProvider>();
    if (!issuers)
        co_return;
    const QList<Issuer> branches = sync.availableBranches();
    if (branches.isEmpty()) {
        co_await issuers->load();
    } else {
        std::optional<QString> preferredId = sync.config().branchOwnerId();
        co_await issuers->setBranchesFromCloud(branches, std::move(preferredId));
    }
}

} // namespace

std::optional<QString> cloudBaseUrl(ProviderTree &providers)
{
    const SyncProvider *sync = providers.find<SyncProvider>();
    return sync ? std::optional<QString>(sync->config().baseUrl()) : std::nullopt;
}

QCoro::Task<> connectCloudAfterSignIn(ProviderTree &providers, QString email, QString password)
{
    SyncProvider *sync = providers.find<SyncProvider>();
    AuthProvider *auth = providers.find<AuthProvider>();
    if (!sync || !auth || !auth->user())
        co_return;
    try {
        const QString userId = auth->user()->userId;
        const bool connected = co_await sync->authenticateApi(email, password);
        if (!connected || !stillSignedIn(*auth, userId))
            co_return;
        co_await takeCloudBranches(providers, *sync);
        co_await bootstrapRun(providers, *auth, *sync, userId);
    } catch (const std::exception &) {
        // The user stays signed in and works with the local data.
    }
}

QCoro::Task<> resumeCloudSession(ProviderTree &providers, QString email)
{
    SyncProvider *sync = providers.find<SyncProvider>();
    AuthProvider *auth = providers.find<AuthProvider>();
    if (!sync || !auth || !auth->user() || email.trimmed().isEmpty())
        co_return;
    try {
        const QString userId = auth->user()->userId;
        const bool restored = co_await sync->tryRestoreSession(email);
        if (!restored || !stillSignedIn(*auth, userId))
            co_return;
        if (auto *issuers = providers.find<IssuerProvider>())
            co_await issuers->load();
        co_await bootstrapRun(providers, *auth, *sync, userId);
    } catch (const std::exception &) {
    }
}

} // namespace pellacorda
