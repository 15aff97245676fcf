#pragma once

#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_session.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pellacorda {

// Delivers the receipt of a supply or a bleed.
class MovementReceiptPrinter
{
public:
    virtual ~MovementReceiptPrinter() = default;

    // As `OpeningReceiptPrinter::printOpening`, for `movement` of `session`.
    virtual QCoro::Task<std::optional<QString>> printMovement(CashSession session,
                                                              CashMovement movement) = 0;
};

} // namespace pellacorda
