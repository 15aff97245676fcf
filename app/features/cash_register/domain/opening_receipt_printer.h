#pragma once

#include "features/cash_register/domain/cash_session.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pellacorda {

// Delivers the receipt of a session's opening.
class OpeningReceiptPrinter
{
public:
    virtual ~OpeningReceiptPrinter() = default;

    // None when it went to the printer; otherwise the sentence about the PDF saved instead.
    // Fails only when no PDF could be written either.
    virtual QCoro::Task<std::optional<QString>> printOpening(CashSession session) = 0;
};

} // namespace pellacorda
