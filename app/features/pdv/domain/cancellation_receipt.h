#pragma once

#include "features/pdv/domain/sale.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace pellacorda {

// Produces the non-fiscal receipt of a sale whose cancellation was committed.
class CancellationReceiptOutput
{
public:
    virtual ~CancellationReceiptOutput() = default;

    // The sentence for the operator: printed, or where the PDF made instead went. Fails when the
    // stored sale is missing or not cancelled, and when no PDF could be written either.
    virtual QCoro::Task<QString> outputCancellation(Sale sale) = 0;
};

} // namespace pellacorda
