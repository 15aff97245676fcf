#pragma once

#include "features/pdv/domain/production_order.h"
#include "features/printer/domain/styled_receipt_document.h"

namespace pellacorda {

// The kitchen ticket ("COMANDA") of a sale as a styled receipt for an 80 mm roll: the company in
// large letters, the order, time, operator and customer, one bold line per item, the notes.
// Pure: it reads only the ticket.
class ProductionOrderFormatter
{
public:
    ProductionOrderFormatter() = delete;

    // `reprint` marks a second copy ("SEGUNDA VIA"). An item whose quantity is not a finite
    // number above zero raises FormatError "Quantidade inválida na comanda.".
    static StyledReceiptDocument format(const ProductionOrder &order, bool reprint);
};

} // namespace pellacorda
