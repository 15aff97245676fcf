#pragma once

#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/sale.h"

#include <QString>

#include <optional>

namespace pellacorda {

// The plain text of a cancelled sale's non-fiscal receipt ("COMPROVANTE DE CANCELAMENTO"), always
// at 40 columns and ending with one LF: who ran and who authorised the cancellation, when, why
// and for how much, with a signature line. Fields that cancellations of earlier versions did not
// record read "Não informado (registro anterior)". `receiptNumber` and `issuer` may be absent. A
// sale that is not cancelled raises StateError "O comprovante exige uma venda já cancelada.".
QString formatCancellationReceipt(const Sale &sale,
                                  const std::optional<Issuer> &issuer,
                                  const std::optional<qint64> &receiptNumber);

} // namespace pellacorda
