#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"
#include "features/nfce/application/nfce_service.h"
#include "features/nfce/domain/nfce_config.h"
#include "features/sync/domain/sync_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class IssuerProvider;
class ProviderTree;
class SyncProvider;

// What the NFC-e settings read and store with. Any of them may be missing, which counts as no
// session, no issuer and no service.
struct NfceSettingsServices
{
    SyncProvider *sync = nullptr;
    IssuerProvider *issuers = nullptr;
    NfceService *nfce = nullptr;
    Clock clock = systemClock();

    // The shared objects of the running program.
    static NfceSettingsServices fromTree(ProviderTree &tree);

    std::optional<SyncConfig> session() const;
    std::optional<Issuer> activeIssuer() const;
    // Whether the active branch may issue NFC-e, as the settings show it: without a surcharge.
    NfceEligibility eligibility() const;
};

struct NfceConfigSyncOutcome
{
    std::optional<NfceConfig> config{}; // read from the backend and stored in the active issuer
    std::optional<QString> error{};     // why no configuration was stored; none on success
};

inline const QString nfceConfigNoSessionText =
    QStringLiteral("Conecte-se à conta online para sincronizar a configuração fiscal da nuvem.");
inline const QString nfceConfigSyncedText =
    QStringLiteral("Configuração fiscal sincronizada da nuvem.");
inline const QString nfceConfigUnavailableText =
    QStringLiteral("Não foi possível consultar a configuração fiscal na nuvem.");
inline const QString nfceConfigNotFoundText = QStringLiteral(
    "Nenhuma configuração fiscal na nuvem para esta filial. Configure a NFC-e no Pellacorda Web.");

// Brings the active branch's NFC-e parameters from the backend into its cloud fiscal snapshot:
// the branches are read again first (a failure there is ignored), then the configuration of the
// active branch (else the session's). It succeeds only when a configuration was read and stored.
// When the backend has none for the branch, the snapshot says so and the outcome carries
// `nfceConfigNotFoundText`. Needs a session with an access token.
QCoro::Task<NfceConfigSyncOutcome> syncNfceConfigFromCloud(NfceSettingsServices with);

} // namespace pellacorda
