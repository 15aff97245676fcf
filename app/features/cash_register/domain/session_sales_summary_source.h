#pragma once

#include "features/cash_register/domain/report_summary.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The summary of the confirmed sales booked into one cash session.
class SessionSalesSummarySource
{
public:
    virtual ~SessionSalesSummarySource() = default;

    virtual ReportSummary sessionSummary(const QString &sessionId) = 0;
    // The summaries of several sessions, in their order, read off the calling thread; none for a
    // session whose summary could not be read.
    virtual QCoro::Task<QList<std::optional<ReportSummary>>>
    sessionSummaries(QStringList sessionIds) = 0;
};

} // namespace pellacorda
