#pragma once

#include "core/config/app_config.h"
#include "features/issuer/domain/company_lookup.h"

#include <QUrl>

#include <chrono>

namespace pellacorda {

// The public company registry (BrasilAPI): GET "/api/cnpj/v1/<CNPJ>" on the registry's address,
// with a client of its own for each lookup and no credentials.
class BrasilApiCompanyLookup : public CompanyLookup
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{8000};
    // A registry answer is a few kilobytes; a larger one is refused.
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    explicit BrasilApiCompanyLookup(
        QUrl registry = PublicServiceAddresses::fromEnvironment().companyRegistry,
        std::chrono::milliseconds timeLimit = defaultTimeLimit);

    QCoro::Task<PublicCompanyData> lookup(QString cnpj) override;

private:
    QCoro::Task<PublicCompanyData> ask(QString cnpj);

    QUrl m_registry;
    std::chrono::milliseconds m_timeLimit;
};

// The CNPJ in its stored form; CompanyLookupFailure "Informe um CNPJ válido para consultar." when
// it is not a valid one, so nothing else reaches a query or a path.
QString requireValidCnpj(const QString &cnpj);

} // namespace pellacorda
