/*
 * Reads a certificate summary from snake_case or camelCase members and compares its expiry with a
 * clock. A missing or unreadable date leaves the expiry empty, which counts as not expired.
 */
#include "features/issuer/domain/digital_certificate_info.h"

#include "features/issuer/domain/issuer_values.h"

namespace pellacorda {

DigitalCertificateInfo DigitalCertificateInfo::fromJson(const nlohmann::ordered_json &json)
{
    const std::optional<QString> expiry = IssuerValues::text(json, {"expiry_date", "expiryDate"});
    return {
        .issuerName = IssuerValues::text(json, {"issuer_name", "issuerName"}).value_or(QString()),
        .expiryDate = expiry ? parseIsoTimestamp(*expiry) : std::nullopt,
    };
}

bool DigitalCertificateInfo::isExpired(const Clock &clock) const
{
    return expiryDate && *expiryDate < clock();
}

} // namespace pellacorda
