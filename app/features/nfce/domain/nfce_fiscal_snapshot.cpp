/*
 * Produces updated copies of an issuer's fiscal snapshot, either from a fetched configuration or
 * from an invoice just issued. Both functions take the issuer by value and return it, so the
 * caller's object changes only if the result is assigned back.
 */
#include "features/nfce/domain/nfce_fiscal_snapshot.h"

namespace pellacorda {

Issuer withNfceConfig(Issuer issuer, const NfceConfig &config, TimePoint syncedAt)
{
    issuer.nfceConfigSyncedAt = syncedAt;
    if (!config.found) {
        issuer.hasFiscalConfig = false;
        issuer.hasNfceCsc = false;
        return issuer;
    }
    issuer.hasFiscalConfig = true;
    issuer.hasNfceCsc = config.hasCscConfigured();
    if (!config.cscId.isEmpty())
        issuer.nfceIdCsc = config.cscId;
    issuer.nfceSerie = config.series;
    bool isNumber = false;
    const qint64 next = config.nextNumber.toLongLong(&isNumber);
    if (isNumber)
        issuer.nfceNumber = next;
    issuer.nfceDanfeOrientation = config.danfeOrientation;
    if (config.environment)
        issuer.nfceEnvType = config.environment;
    return issuer;
}

Issuer afterNfceEmission(Issuer issuer, const NfceRecord &issued, TimePoint now)
{
    issuer.nfceSerie = issued.series();
    // After number 41 is issued, 42 is kept as the next.
    issuer.nfceNumber = issued.number() + 1;
    issuer.nfceConfigSyncedAt = now;
    return issuer;
}

} // namespace pellacorda
