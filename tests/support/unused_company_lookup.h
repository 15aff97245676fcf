#pragma once

// A company lookup for tests that never look a company up: asking it fails loudly.
#include "features/issuer/domain/company_lookup.h"

namespace pellacorda::fixtures {

struct UnusedCompanyLookup : CompanyLookup
{
    QCoro::Task<PublicCompanyData> lookup(QString) override
    {
        throw CompanyLookupFailure(QStringLiteral("not asked"));
        co_return {};
    }
};

} // namespace pellacorda::fixtures
