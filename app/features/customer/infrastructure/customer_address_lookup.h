#pragma once

#include "core/config/app_config.h"
#include "features/customer/domain/customer_lookup_service.h"

#include <QNetworkAccessManager>

#include <chrono>

namespace pellacorda {

// The customer form's lookups over HTTP: ViaCEP for postal codes, the IBGE localities service
// for municipalities, BrasilAPI for companies with ReceitaWS as fallback. Plain GET requests;
// redirects are not followed.
class CustomerAddressLookup : public CustomerLookupService
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{6000};
    // The services' answers are a few kilobytes; a larger one is refused as a failure.
    static constexpr qint64 maxReplyBytes = 1024 * 1024;
    // Names of a state's municipalities kept for the city menu, in their sorted order.
    static constexpr qsizetype maxCities = 2000;

    explicit CustomerAddressLookup(
        PublicServiceAddresses addresses = PublicServiceAddresses::fromEnvironment(),
        std::chrono::milliseconds timeLimit = defaultTimeLimit);

    QCoro::Task<std::optional<CustomerAddress>> address(QString cep) override;
    QCoro::Task<QStringList> cities(QString uf) override;
    QCoro::Task<CustomerCompany> company(QString cnpj) override;

private:
    PublicServiceAddresses m_addresses;
    std::chrono::milliseconds m_timeLimit;
    QNetworkAccessManager m_network;
};

} // namespace pellacorda
