#pragma once

#include "features/printer/domain/styled_receipt_document.h"

#include <QString>

namespace pellacorda {

// ESC/POS text of a styled receipt; it always prints on an 80 mm roll.
class StyledReceiptEscPos
{
public:
    StyledReceiptEscPos() = delete;

    static QString encode(const StyledReceiptDocument &document);
};

} // namespace pellacorda
