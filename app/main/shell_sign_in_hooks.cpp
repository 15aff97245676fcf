/*
 * Carries out the sign-in flow's steps by passing them to the account preparation, the cloud
 * sign-in and the providers in the tree. The first hooks only forward with the tree added; the
 * registration hooks work on the sync provider themselves and do nothing without one. Providers
 * are looked up at each call, so the hooks hold no state but the tree.
 */
#include "main/shell_sign_in_hooks.h"

#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/auth/application/auth_provider.h"
#include "features/issuer/application/issuer_onboarding_opener.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/application/sync_provider.h"
#include "main/account_preparation.h"
#include "main/cloud_sign_in.h"

namespace pellacorda {

std::optional<QString> ShellSignInHooks::backendAddress()
{
    return cloudBaseUrl(m_providers);
}

QCoro::Task<bool> ShellSignInHooks::prepareLocalData(const AccountScope &account, bool forceReset)
{
    return prepareLocalDataForAccount(m_providers, account, forceReset);
}

QCoro::Task<> ShellSignInHooks::reloadSalesHistory()
{
    // The qualified name is needed: unqualified, it would find this method, which hides the free
    // function of the same name. The two cloud hooks below do the same.
    return pellacorda::reloadSalesHistory(m_providers);
}

QCoro::Task<> ShellSignInHooks::connectCloudAfterSignIn(const QString &email,
                                                        const QString &password)
{
    return pellacorda::connectCloudAfterSignIn(m_providers, email, password);
}

QCoro::Task<> ShellSignInHooks::resumeCloudSession(const QString &email)
{
    return pellacorda::resumeCloudSession(m_providers, email);
}

void ShellSignInHooks::endCloudSession()
{
    // A tree without a sync provider has no session to end.
    if (auto *sync = m_providers.find<SyncProvider>())
        sync->clearSession(false);
}

QCoro::Task<> ShellSignInHooks::connectCloudForRegistration(const QString &email,
                                                            const QString &password)
{
    SyncProvider *sync = m_providers.find<SyncProvider>();
    if (!sync)
        co_return;
    // The parameters refer to the caller's strings, so the call gets copies this coroutine owns,
    // whatever happens to the originals while it waits.
    QString account = email;
    QString secret = password;
    co_await sync->authenticateApi(std::move(account), std::move(secret));
}

QCoro::Task<>
ShellSignInHooks::finishRegistration(bool registered, const QString &email, const QString &password)
{
    SyncProvider *sync = m_providers.find<SyncProvider>();
    if (!sync)
        co_return;
    // Copied before the first wait: the second attempt below runs after a suspension, when the
    // caller's strings may be gone.
    QString account = email;
    QString secret = password;
    // Runs for a failed registration too, as `registered` is only looked at afterwards.
    co_await sync->refreshPendingSalesCount();
    // A second try when the one during the registration did not connect.
    if (registered &&
        m_providers.read<AuthProvider>().connectionStatus() == ConnectionStatus::online &&
        !sync->config().isConfigured())
        co_await sync->authenticateApi(std::move(account), std::move(secret));
}

void ShellSignInHooks::openCompanyFormIfMissing(QWidget *window,
                                                const QString &email,
                                                const QString &phone)
{
    // The shell's company gate asks for the company itself while the registration's flag is up.
    const IssuerProvider *issuers = m_providers.find<IssuerProvider>();
    auto *opener = m_providers.find<IssuerOnboardingOpener>();
    // The form opens only with a window to stand over, both providers present, no active company
    // and the flag down. A user who already has a company is therefore never asked again here.
    if (!window || !issuers || !opener || issuers->activeIssuer() ||
        m_providers.read<AuthProvider>().pendingIssuerOnboarding())
        return;
    // Started without waiting, so the sign-in flow goes on while the form is open.
    runDetached(opener->openOnboarding(window, email, phone));
}

} // namespace pellacorda
