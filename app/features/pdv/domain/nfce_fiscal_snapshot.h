#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/nfce_record.h"

namespace pellacorda {

// The issuer after the NFC-e `issued` was authorised: its series, and the number after it as the
// next one known here.
Issuer afterNfceEmission(Issuer issuer, const NfceRecord &issued, TimePoint now);

} // namespace pellacorda
