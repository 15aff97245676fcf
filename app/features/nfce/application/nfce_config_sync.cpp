/*
 * Gathers the services the NFC-e settings depend on and runs the cloud read of a branch's fiscal
 * configuration. The sync goes through fixed steps: check the session, refresh the branches,
 * choose the owner, fetch, store the snapshot, report. Expected failures come back as a text in
 * the outcome instead of an exception. The session and issuer are read after the refresh, since
 * that step can change both.
 */
#include "features/nfce/application/nfce_config_sync.h"

#include "core/domain/errors.h"
#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/nfce/application/nfce_service.h"
#include "features/nfce/domain/nfce_config.h"
#include "features/sync/application/sync_provider.h"

namespace pellacorda {

NfceSettingsServices NfceSettingsServices::fromTree(ProviderTree &tree)
{
    return {.sync = tree.find<SyncProvider>(),
            .issuers = tree.find<IssuerProvider>(),
            .nfce = tree.find<NfceService>()};
}

// Returns a copy, so the caller's session does not change when the provider's does.
std::optional<SyncConfig> NfceSettingsServices::session() const
{
    return sync ? std::optional(sync->config()) : std::nullopt;
}

std::optional<Issuer> NfceSettingsServices::activeIssuer() const
{
    return issuers ? issuers->activeIssuer() : std::nullopt;
}

NfceEligibility NfceSettingsServices::eligibility() const
{
    const std::optional<SyncConfig> cloud = session();
    return NfceService::evaluateEligibility(cloud && cloud->canSyncWithCloud(), activeIssuer(), 0,
                                            clock);
}

// `with` is taken by value so that the pointers and the clock live in the coroutine frame across
// each suspension.
QCoro::Task<NfceConfigSyncOutcome> syncNfceConfigFromCloud(NfceSettingsServices with)
{
    if (!with.sync || !with.sync->config().canSyncWithCloud())
        co_return NfceConfigSyncOutcome{.error = nfceConfigNoSessionText};
    if (with.issuers) {
        // The branch's fiscal data may have changed on the web; the stored copy serves otherwise.
        try {
            co_await with.sync->refreshBranches(with.issuers);
        } catch (const std::exception &) {
        }
    }
    const SyncConfig session = with.sync->config();
    // A copy: the configuration belongs to this branch even when another becomes active meanwhile.
    const std::optional<Issuer> active = with.activeIssuer();
    // The active issuer's id wins over the session's branch. When neither exists the owner is
    // empty, and the check below ends the sync before any fetch.
    const QString owner = active ? active->id : session.branchOwnerId().value_or(QString());
    if (!with.nfce || owner.trimmed().isEmpty())
        co_return NfceConfigSyncOutcome{.error = nfceConfigUnavailableText};

    std::optional<NfceConfig> config;
    try {
        QString token = session.authToken().value_or(QString());
        const QString &baseUrl = session.baseUrl();
        config = co_await with.nfce->fetchConfig(std::move(token), baseUrl, owner);
    } catch (const std::exception &failure) {
        // The fallback keeps `error` from being an empty text that would tell the operator
        // nothing.
        const QString text = displayTextOf(failure);
        co_return NfceConfigSyncOutcome{.error = text.isEmpty() ? nfceConfigUnavailableText : text};
    }
    // Without an active issuer there is no snapshot to keep it in.
    if (!active)
        co_return NfceConfigSyncOutcome{.error = nfceConfigUnavailableText};
    try {
        // `with.issuers` needs no check here: `active` can hold a value only when it came from
        // that provider.
        Issuer snapshot = withNfceConfig(*active, *config, with.clock());
        co_await with.issuers->updateIssuerCloudFiscalSnapshot(std::move(snapshot));
    } catch (const std::exception &failure) {
        co_return NfceConfigSyncOutcome{.error = displayTextOf(failure)};
    }
    // Tested only after the store, so the answer that the backend has no configuration also
    // replaces an older snapshot.
    if (!config->found)
        co_return NfceConfigSyncOutcome{.error = nfceConfigNotFoundText};
    co_return NfceConfigSyncOutcome{.config = config};
}

} // namespace pellacorda
