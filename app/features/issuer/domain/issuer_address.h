#pragma once

#include <QString>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pellacorda {

// The issuer's address. The seven texts are never null (empty when unknown); the location ids are
// the backend's ids of the city and the state.
struct IssuerAddress
{
    QString street{};
    QString streetNumber{};
    QString complement{};
    QString district{};
    QString postalCode{};
    QString city{};
    QString state{}; // the state's abbreviation (UF)
    std::optional<QString> cityLocationId{};
    std::optional<QString> stateLocationId{};

    // The address columns of an `issuer` row, or their older names (`number`, `neighborhood`,
    // `cep`, `city_name`, `uf`, `city_location`, `state_location`).
    static IssuerAddress fromMap(const QVariantMap &row);
    // The backend's address object: no city or state names, only the location ids it knows.
    nlohmann::ordered_json toApiJson() const;

    // One line: street and number, complement, district, city and state, "CEP: " and the postal
    // code, the parts that are present joined by " - ".
    QString formattedAddress() const;

    friend bool operator==(const IssuerAddress &, const IssuerAddress &) = default;
};

// A postal code of exactly 8 digits as "00000-000"; any other text as it is.
QString formattedPostalCode(const QString &postalCode);

} // namespace pellacorda
