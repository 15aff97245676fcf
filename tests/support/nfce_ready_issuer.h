#pragma once

// A company in Brazil that the cloud has set up for NFC-e: synced, fiscal profile, state registry,
// a valid A1 certificate, the fiscal configuration and the CSC, series 3 with 57 next, DANFE on A4
// in homologation, last synchronised on 05/03/2025 at 14:07.
#include "features/issuer/domain/issuer.h"
#include "support/production_order_fixture.h"

namespace pellacorda::fixtures {

inline Issuer nfceReadyIssuer(const QString &id)
{
    Issuer issuer;
    issuer.id = id;
    issuer.name = QStringLiteral("Boa Vista Ltda");
    issuer.fancyName = QStringLiteral("Lanchonete Boa Vista");
    issuer.document = QStringLiteral("11222333000181");
    issuer.stateRegistry = QStringLiteral("123456789");
    issuer.syncStatus = IssuerSyncStatus::synced;
    issuer.isFiscal = true;
    issuer.hasCertificate = true;
    issuer.certificateExpiryDate = QStringLiteral("2027-06-30");
    issuer.hasFiscalConfig = true;
    issuer.hasNfceCsc = true;
    issuer.nfceIdCsc = QStringLiteral("000001");
    issuer.nfceSerie = QStringLiteral("3");
    issuer.nfceNumber = 57;
    issuer.nfceDanfeOrientation = QStringLiteral("2");
    issuer.nfceEnvType = QStringLiteral("2");
    issuer.nfceConfigSyncedAt = localTime(2025, 3, 5, 14, 7, 42);
    return issuer;
}

} // namespace pellacorda::fixtures
