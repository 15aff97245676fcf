#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer_address.h"
#include "features/issuer/domain/issuer_person_type.h"

#include <QString>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pellacorda {

// The local sync states of an issuer row.
namespace IssuerSyncStatus {
inline const QString localOnly = QStringLiteral("local_only");         // the column default
inline const QString pendingSync = QStringLiteral("pending_sync");     // not yet on the backend
inline const QString pendingUpdate = QStringLiteral("pending_update"); // changed here since
inline const QString synced = QStringLiteral("synced");                // as the backend has it
} // namespace IssuerSyncStatus

// The issuing company or one of its branches, as a value: copy it and change the copy. Exactly
// one stored issuer is active, the branch this terminal sells for. The fields from `isFiscal` on
// (but the country and currency) are a snapshot of the fiscal set-up the backend holds.
struct Issuer
{
    QString id{};   // the backend's id once the branch exists there, else a local UUID
    QString name{}; // legal name (razão social)
    std::optional<QString> fancyName{};
    QString document{}; // CPF or CNPJ normalised; a foreign issuer's tax id
    IssuerPersonType personType = IssuerPersonType::pj;
    std::optional<QString> stateRegistry{};
    std::optional<QString> municipalRegistry{};
    std::optional<QString> mainCnae{};
    int crt = 1; // 1 Simples Nacional, 2 Simples above the sub-limit, 3 Regime Normal, 4 MEI
    double aliquotaCredito = 1.0;
    std::optional<QString> phoneNumber{};
    std::optional<QString> email{};
    IssuerAddress address{};
    bool isMainCompany = true;
    bool isActive = true;
    QString syncStatus = IssuerSyncStatus::localOnly;
    bool isFiscal = false;
    bool hasCertificate = false;
    bool hasNfceCsc = false;
    std::optional<QString> certificateExpiryDate{}; // as the backend gave it
    QString countryCode = QStringLiteral("BR");
    QString currencyCode = QStringLiteral("BRL");
    bool hasFiscalConfig = false;
    std::optional<QString> nfceIdCsc{};
    std::optional<QString> nfceSerie{};
    std::optional<qint64> nfceNumber{}; // the next NFC-e number
    std::optional<QString> nfceDanfeOrientation{};
    std::optional<QString> nfceEnvType{}; // "1" production, "2" homologation
    std::optional<TimePoint> nfceConfigSyncedAt{};
    TimePoint createdAt{};
    TimePoint updatedAt{};

    // An `issuer` row, also under the older column names; missing or malformed values take their
    // defaults, and missing times the clock's present moment.
    static Issuer fromMap(const QVariantMap &row, const Clock &clock = systemClock());
    // The 39 columns of the `issuer` table.
    QVariantMap toMap() const;

    // One branch object of the backend. A "company", "individual", "branch" or "address" that is
    // not an object, or a "main_company" that is not a truth value, raises FormatError.
    static Issuer fromApiJson(const nlohmann::ordered_json &json,
                              const Clock &clock = systemClock());
    // The body of the backend's branch creation and update, cut to the lengths it accepts.
    nlohmann::ordered_json toApiJson() const;

    // The trimmed trade name, else the trimmed legal name.
    QString displayName() const;
    bool isBrazil() const;
    // A company needs a state registry; an individual does not.
    bool hasValidStateRegistry() const;
    // ISO-8601, else the local day of a "dd/MM/yyyy" beginning; none otherwise.
    std::optional<TimePoint> parsedCertificateExpiryDate() const;
    // The expiry's day lies before today: a certificate expiring today is still valid.
    bool isCertificateExpired(const Clock &clock = systemClock()) const;
    bool hasValidCertificate(const Clock &clock = systemClock()) const;
    // "Produção", "Homologação" or "Não informado".
    QString nfceEnvironmentLabel() const;
    // The tax regime of `crt` as the screens name it; "Simples Nacional" for an unknown code.
    QString regimeLabel() const;

    // The text trimmed and cut to at most `max` characters, trimmed again.
    static QString truncate(const QString &text, qsizetype max);

    friend bool operator==(const Issuer &, const Issuer &) = default;
};

} // namespace pellacorda
