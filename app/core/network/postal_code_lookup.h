#pragma once

#include "core/config/app_config.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <chrono>

namespace pellacorda {

// The public postal-code service (ViaCEP): the address of a Brazilian postal code, as the
// customer form and the issuer form ask for it.
class PostalCodeLookup
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    explicit PostalCodeLookup(QUrl base = PublicServiceAddresses::fromEnvironment().postalCode,
                              std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // GET "/ws/" + digits + "/json/": the service's answer, which must be a JSON object (one
    // whose "erro" is true stands for a postal code it does not know). Anything but exactly 8
    // digits 0-9 is an ArgumentError "Informe 8 dígitos." and nothing is asked; a body that is
    // not an object is a FormatError; otherwise fails as `PublicServiceRequest::getJson`.
    QCoro::Task<nlohmann::ordered_json> lookup(QString digits);

    // The service's "erro" flag, as a truth value or as its text.
    static bool isUnknownPostalCode(const nlohmann::ordered_json &answer);

private:
    QUrl m_base;
    std::chrono::milliseconds m_timeLimit;
    QNetworkAccessManager m_network;
};

} // namespace pellacorda
