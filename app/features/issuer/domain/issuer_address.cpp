/*
 * Carries an issuer's address between a stored row, the backend's JSON and one line of display
 * text. A text missing from the row is read as empty, is still sent to the backend as an empty
 * string, and is left out of the display line. The postal code is kept as stored: the JSON strips
 * it to digits, the display line punctuates it.
 */
#include "features/issuer/domain/issuer_address.h"

#include "features/issuer/domain/issuer_values.h"

#include <QStringList>

namespace pellacorda {

using namespace IssuerValues;

QString formattedPostalCode(const QString &postalCode)
{
    const QString digits = digitsOf(postalCode);
    // Digits are counted after punctuation is dropped, so "01310100" and "01310-100" both give
    // "01310-100". With any other count the text goes back untouched, not its digits.
    if (digits.size() != 8)
        return postalCode;
    return digits.left(5) + QLatin1Char('-') + digits.mid(5);
}

IssuerAddress IssuerAddress::fromMap(const QVariantMap &row)
{
    // The older column name is read only when the current one is missing or null; an empty text
    // under the current name still wins.
    return {
        .street = text(row, {"street"}).value_or(QString()),
        .streetNumber = text(row, {"street_number", "number"}).value_or(QString()),
        .complement = text(row, {"complement"}).value_or(QString()),
        .district = text(row, {"district", "neighborhood"}).value_or(QString()),
        .postalCode = text(row, {"postal_code", "cep"}).value_or(QString()),
        .city = text(row, {"city", "city_name"}).value_or(QString()),
        .state = text(row, {"state", "uf"}).value_or(QString()),
        .cityLocationId = text(row, {"city_location_id", "city_location"}),
        .stateLocationId = text(row, {"state_location_id", "state_location"}),
    };
}

nlohmann::ordered_json IssuerAddress::toApiJson() const
{
    Json json{{"street", street.toStdString()},
              {"street_number", streetNumber.toStdString()},
              {"complement", complement.toStdString()},
              {"district", district.toStdString()},
              {"postal_code", digitsOf(postalCode).toStdString()}};
    // An unknown id leaves its key out of the body instead of sending it empty.
    if (cityLocationId && !cityLocationId->isEmpty())
        json["city_location"] = cityLocationId->toStdString();
    if (stateLocationId && !stateLocationId->isEmpty())
        json["state_location"] = stateLocationId->toStdString();
    return json;
}

QString IssuerAddress::formattedAddress() const
{
    // "Rua A", "10", "Centro", "Recife", "PE" and "50000000" give "Rua A, 10 - Centro - Recife -
    // PE - CEP: 50000-000".
    QStringList parts;
    if (!street.isEmpty())
        parts.append(streetNumber.isEmpty() ? street
                                            : street + QStringLiteral(", ") + streetNumber);
    for (const QString &part : {complement, district}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    if (!city.isEmpty())
        parts.append(state.isEmpty() ? city : city + QStringLiteral(" - ") + state);
    if (!postalCode.isEmpty())
        parts.append(QStringLiteral("CEP: ") + formattedPostalCode(postalCode));
    return parts.join(QStringLiteral(" - "));
}

} // namespace pellacorda
