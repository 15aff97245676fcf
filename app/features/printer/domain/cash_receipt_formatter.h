#pragma once

#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/cash_register/domain/report_summary.h"
#include "features/issuer/domain/issuer.h"

#include <QString>

#include <optional>

namespace pellacorda {

// The plain texts of the cash-register documents, laid out with spaces and opened by the company
// header; lines joined by LF without a final one. Times read "dd/MM/yyyy HH:mm" in local time;
// money has two decimals after "," and no thousands separator. Control characters of stored
// texts print as single spaces. Pure: they read only what they are given.

// The opening and movement receipts' columns, whatever the paper they go to.
inline constexpr int cashDocumentColumns = 40;

// The receipt of a session's opening, always at 40 columns.
QString formatOpeningReceipt(const CashSession &session, const std::optional<Issuer> &issuer);

// The receipt of a supply or a bleed of `session`, always at 40 columns; any other movement
// raises ArgumentError "Tipo de movimentação não suportado.".
QString formatMovementReceipt(const CashSession &session,
                              const CashMovement &movement,
                              const std::optional<Issuer> &issuer);

// The closing receipt at `width` 32, 40 or 100 columns (any other raises ArgumentError "Use 32 ou
// 40 colunas."): the session's times, its sales summary (every figure "NAO DISPONIVEL" without
// one), the cash count against the cash expected, and its cancellations, bleeds and supplies.
QString formatClosingReceipt(const CashSession &session,
                             const std::optional<Issuer> &issuer,
                             const std::optional<ReportSummary> &summary,
                             int width);

} // namespace pellacorda
