#pragma once

#include "features/printer/domain/styled_receipt_document.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Where styled receipts go on paper, always on an 80 mm roll.
class StyledReceiptOutputGateway
{
public:
    virtual ~StyledReceiptOutputGateway() = default;

    virtual QCoro::Task<> printStyledReceipt(QString printerName,
                                             StyledReceiptDocument document) = 0;
};

} // namespace pellacorda
