#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// A branch's NFC-e parameters as the backend's configuration reports them. Never stored by
// itself; the CSC token lives in memory only and is never shown, logged or stored.
struct NfceConfig
{
    std::optional<QString> id{};
    QString nextNumber = QStringLiteral("1");
    QString series = QStringLiteral("1");
    QString danfeOrientation = QStringLiteral("1"); // "2" A4 paper, "1" a thermal roll
    QString cscId{};
    QString cscToken{};
    bool hasCsc = false;
    std::optional<QString> environment{}; // "1" production, "2" homologation

    // What is used when the backend has no configuration for the branch; `found` tells it from
    // one that was read, so that screens do not take it for the backend's.
    bool found = true;
    static NfceConfig defaults();

    static NfceConfig fromApiJson(const nlohmann::ordered_json &object);

    // "Produção", "Homologação" or "Não informado".
    QString environmentLabel() const;
    bool hasCscConfigured() const { return hasCsc || !cscToken.trimmed().isEmpty(); }
};

// The issuer's cloud fiscal snapshot with the backend's NFC-e configuration, taken at `syncedAt`.
// A configuration the backend does not have (not found) marks the branch without fiscal
// configuration and CSC and keeps its series, number, DANFE format and environment. The CSC
// token is never stored.
Issuer withNfceConfig(Issuer issuer, const NfceConfig &config, TimePoint syncedAt);

} // namespace pellacorda
