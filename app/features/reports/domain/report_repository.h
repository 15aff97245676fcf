#pragma once

#include "features/cash_register/domain/report_summary.h"
#include "features/cash_register/domain/session_sales_summary_source.h"
#include "features/reports/domain/closing_summary.h"
#include "features/reports/domain/discount_authorization_entry.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sold_products_report.h"

#include <qcoro/qcorotask.h>

#include <QList>

namespace pellacorda {

// The report sources. Every read looks at confirmed sales (closed sessions for the closings) and
// keeps the rows whose time, in local time, lies in the period; a stored time that does not read
// fails the whole read. The period reads grow with the history, so they never hold the caller's
// thread.
class ReportRepository : public SessionSalesSummarySource
{
public:
    virtual QCoro::Task<ReportSummary> summary(ReportPeriod period) = 0;
    // Latest closing first.
    virtual QCoro::Task<QList<ClosingSummary>> closings(ReportPeriod period) = 0;
};

class DiscountAuthorizationReportRepository
{
public:
    virtual ~DiscountAuthorizationReportRepository() = default;

    // The authorised discounts, newest sale first.
    virtual QCoro::Task<QList<DiscountAuthorizationEntry>>
    discountAuthorizations(ReportPeriod period) = 0;
};

class SoldProductsReportRepository
{
public:
    virtual ~SoldProductsReportRepository() = default;

    virtual QCoro::Task<SoldProductsReport> soldProducts(ReportPeriod period) = 0;
};

} // namespace pellacorda
