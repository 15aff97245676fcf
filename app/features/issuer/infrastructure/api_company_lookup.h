#pragma once

#include "features/issuer/infrastructure/brasil_api_company_lookup.h"

#include <chrono>
#include <functional>
#include <optional>

namespace pellacorda {

// The backend's company search first ("/api/v1/branches/search-cnpj/", which also knows its own
// city and state ids and the main CNAE), the public registry when the backend cannot answer or no
// session exists. The base address and the token are read at each lookup, so the session current
// at that moment is used; each lookup has a client of its own, without the device headers, the
// branch scope or the token renewal of the sync's client, and the token travels only over HTTPS
// or to this computer.
class ApiCompanyLookup : public CompanyLookup
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{12000};
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    ApiCompanyLookup(std::function<QString()> baseUrlProvider,
                     std::function<std::optional<QString>()> accessTokenProvider,
                     BrasilApiCompanyLookup fallback = BrasilApiCompanyLookup(),
                     std::chrono::milliseconds timeLimit = defaultTimeLimit);

    QCoro::Task<PublicCompanyData> lookup(QString cnpj) override;

private:
    // The backend's answer, or none when the registry is to be asked.
    QCoro::Task<std::optional<PublicCompanyData>>
    askBackend(QString base, QString token, QString cnpj);

    std::function<QString()> m_baseUrlProvider;
    std::function<std::optional<QString>()> m_accessTokenProvider;
    BrasilApiCompanyLookup m_fallback;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace pellacorda
