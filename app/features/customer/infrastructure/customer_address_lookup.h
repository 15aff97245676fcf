#pragma once

#include "core/config/app_config.h"
#include "core/network/postal_code_lookup.h"
#include "core/network/public_service_request.h"
#include "features/customer/domain/customer_lookup_service.h"

#include <QNetworkAccessManager>

#include <chrono>

namespace pellacorda {

// The customer form's lookups over HTTP: ViaCEP for postal codes (the request the issuer form
// makes too), the IBGE localities service for municipalities, BrasilAPI for companies with
// ReceitaWS as fallback.
class CustomerAddressLookup : public CustomerLookupService
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{6000};
    static constexpr qint64 maxReplyBytes = PublicServiceRequest::maxReplyBytes;
    // Names of a state's municipalities kept for the city menu, in their sorted order.
    static constexpr qsizetype maxCities = 2000;

    explicit CustomerAddressLookup(
        PublicServiceAddresses addresses = PublicServiceAddresses::fromEnvironment(),
        std::chrono::milliseconds timeLimit = defaultTimeLimit,
        std::chrono::milliseconds postalCodeTimeLimit = PostalCodeLookup::defaultTimeLimit);

    QCoro::Task<std::optional<CustomerAddress>> address(QString cep) override;
    QCoro::Task<QStringList> cities(QString uf) override;
    QCoro::Task<CustomerCompany> company(QString cnpj) override;

private:
    PublicServiceAddresses m_addresses;
    std::chrono::milliseconds m_timeLimit;
    PostalCodeLookup m_postalCodes;
    QNetworkAccessManager m_network;
};

} // namespace pellacorda
