#pragma once

#include "features/cash_register/domain/session_sales_summary_source.h"
#include "features/reports/domain/closing_summary.h"
#include "features/reports/domain/discount_authorization_entry.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/report_summary.h"
#include "features/reports/domain/sold_products_report.h"

#include <QList>

namespace pellacorda {

// The report sources. Every read looks at confirmed sales (closed sessions for the closings) and
// keeps the rows whose time, in local time, lies in the period; a stored time that does not read
// fails the whole read.
class ReportRepository : public SessionSalesSummarySource
{
public:
    virtual ReportSummary summary(const ReportPeriod &period) = 0;
    // Latest closing first.
    virtual QList<ClosingSummary> closings(const ReportPeriod &period) = 0;
};

class DiscountAuthorizationReportRepository
{
public:
    virtual ~DiscountAuthorizationReportRepository() = default;

    // The authorised discounts, newest sale first.
    virtual QList<DiscountAuthorizationEntry>
    discountAuthorizations(const ReportPeriod &period) = 0;
};

class SoldProductsReportRepository
{
public:
    virtual ~SoldProductsReportRepository() = default;

    virtual SoldProductsReport soldProducts(const ReportPeriod &period) = 0;
};

} // namespace pellacorda
