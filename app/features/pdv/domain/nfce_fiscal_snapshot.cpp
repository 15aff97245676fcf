/*
 * Works on its own copy of the issuer: after number 41, the next is 42.
 */
#include "features/pdv/domain/nfce_fiscal_snapshot.h"

namespace pellacorda {

Issuer afterNfceEmission(Issuer issuer, const NfceRecord &issued, TimePoint now)
{
    issuer.nfceSerie = issued.series();
    issuer.nfceNumber = issued.number() + 1;
    issuer.nfceConfigSyncedAt = now;
    return issuer;
}

} // namespace pellacorda
