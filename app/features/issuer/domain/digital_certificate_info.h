#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pellacorda {

// The backend's summary of a branch's A1 certificate.
struct DigitalCertificateInfo
{
    QString issuerName{};
    std::optional<TimePoint> expiryDate{};

    // The answer to a certificate upload or query; other members are ignored.
    static DigitalCertificateInfo fromJson(const nlohmann::ordered_json &json);

    // The expiry lies before the clock's present moment.
    bool isExpired(const Clock &clock = systemClock()) const;
};

} // namespace pellacorda
