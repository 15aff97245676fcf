#pragma once

#include "features/pdv/domain/production_order.h"
#include "features/pdv/domain/production_print_result.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Sends a kitchen ticket to the kitchen's printer, or saves it as a PDF. Printer trouble is an
// outcome, not a failure; a failure means the outcome is unknown.
class ProductionOrderPrinter
{
public:
    virtual ~ProductionOrderPrinter() = default;

    // `reprint` marks a second copy.
    virtual QCoro::Task<ProductionPrintResult> print(ProductionOrder order, bool reprint) = 0;
};

} // namespace pellacorda
