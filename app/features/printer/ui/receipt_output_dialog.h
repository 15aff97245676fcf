#pragma once

#include "features/pdv/domain/receipt_output_choice.h"

#include <QString>

#include <optional>

class QWidget;

namespace pellacorda {

// Asks "Gerar PDF / Imprimir" at 80 mm, 58 mm or, with `allowA4`, A4 (PDF only). None when the
// operator cancels or closes the dialog.
std::optional<ReceiptOutputChoice> showReceiptOutputDialog(QWidget *parent, bool allowA4 = false);

// The style sheet of the outlined buttons that open the dialog.
QString receiptOutputButtonStyle();

} // namespace pellacorda
