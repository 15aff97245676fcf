#pragma once

#include "features/reports/domain/report_summary.h"

#include <QString>

namespace pellacorda {

// The summary of the confirmed sales booked into one cash session.
class SessionSalesSummarySource
{
public:
    virtual ~SessionSalesSummarySource() = default;

    virtual ReportSummary sessionSummary(const QString &sessionId) = 0;
};

} // namespace pellacorda
