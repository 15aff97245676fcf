#pragma once

#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sold_products_report.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace pellacorda {

// Where a sold-products report leaves the program: on the receipt printer or as a PDF.
class SoldProductsOutput
{
public:
    virtual ~SoldProductsOutput() = default;

    // The message for the user. `paperWidthMm` is 58, 80 or 210; `print` asks for paper.
    virtual QCoro::Task<QString>
    output(SoldProductsReport report, ReportPeriod period, int paperWidthMm, bool print) = 0;
};

} // namespace pellacorda
