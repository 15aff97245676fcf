/*
 * Reads a branch's NFC-e configuration from the backend's JSON and lays it over an issuer's fiscal
 * snapshot. fromApiJson fills the gaps with fallbacks, while defaults only marks the result as not
 * found. withNfceConfig then reads that mark to decide between clearing the fiscal flags and
 * copying the values.
 */
#include "features/nfce/domain/nfce_config.h"

#include "core/utils/json_values.h"

namespace pellacorda {
namespace {

std::optional<QString> trimmedText(const nlohmann::ordered_json &object, const char *key)
{
    const std::optional<QString> text = JsonValues::text(object, key);
    return text ? std::optional(text->trimmed()) : std::nullopt;
}

} // namespace

NfceConfig NfceConfig::defaults()
{
    NfceConfig config;
    config.found = false;
    return config;
}

NfceConfig NfceConfig::fromApiJson(const nlohmann::ordered_json &object)
{
    NfceConfig config;
    config.id = JsonValues::text(object, "id");
    config.nextNumber = trimmedText(object, "nfce_number").value_or(QStringLiteral("1"));
    config.series = trimmedText(object, "nfce_serie").value_or(QStringLiteral("1"));
    // An unset optional equals no text, so a missing orientation falls to "1", as does an unknown
    // one such as "3".
    config.danfeOrientation = trimmedText(object, "nfce_danfe_orientation") == QStringLiteral("2")
                                  ? QStringLiteral("2")
                                  : QStringLiteral("1");
    config.cscId = trimmedText(object, "nfce_id_csc").value_or(QString());
    config.cscToken = trimmedText(object, "nfce_csc_token").value_or(QString());
    // A flag that is not a JSON boolean counts as unset; a token that is not empty is enough by
    // itself.
    const auto flag = object.find("has_nfce_csc");
    config.hasCsc = (flag != object.end() && flag->is_boolean() && flag->get<bool>()) ||
                    !config.cscToken.isEmpty();
    const QString environment = trimmedText(object, "env_type").value_or(QString());
    // A blank environment stays unset, so withNfceConfig keeps the one the issuer already has.
    if (!environment.isEmpty())
        config.environment = environment;
    return config;
}

QString NfceConfig::environmentLabel() const
{
    const QString value = environment.value_or(QString()).trimmed();
    if (value == QStringLiteral("1"))
        return QStringLiteral("Produção");
    if (value == QStringLiteral("2"))
        return QStringLiteral("Homologação");
    return QStringLiteral("Não informado");
}

Issuer withNfceConfig(Issuer issuer, const NfceConfig &config, TimePoint syncedAt)
{
    issuer.nfceConfigSyncedAt = syncedAt;
    // Only the time and the two flags change here.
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
    // "57" stores 57; an empty text or "12a" fails to parse and keeps the issuer's number.
    bool isNumber = false;
    const qint64 next = config.nextNumber.toLongLong(&isNumber);
    if (isNumber)
        issuer.nfceNumber = next;
    issuer.nfceDanfeOrientation = config.danfeOrientation;
    if (config.environment)
        issuer.nfceEnvType = config.environment;
    return issuer;
}

} // namespace pellacorda
