#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"
#include "features/nfce/domain/nfce_config.h"
#include "features/nfce/domain/nfce_record.h"

namespace pellacorda {

// The issuer's cloud fiscal snapshot with the backend's NFC-e configuration, taken at `syncedAt`.
// A configuration the backend does not have (not found) marks the branch without fiscal
// configuration and CSC and keeps its series, number, DANFE format and environment. The CSC
// token is never stored.
Issuer withNfceConfig(Issuer issuer, const NfceConfig &config, TimePoint syncedAt);

// The issuer after the NFC-e `issued` was authorised: its series, and the number after it as the
// next one known here.
Issuer afterNfceEmission(Issuer issuer, const NfceRecord &issued, TimePoint now);

} // namespace pellacorda
