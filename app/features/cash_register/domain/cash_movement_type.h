#pragma once

#include <QString>

namespace pellacorda {

// Stored by name: "opening", "supply", "bleed", "sale", "saleCancellation".
enum class CashMovementType {
    opening,          // the initial float
    supply,           // cash put into the drawer
    bleed,            // cash taken out, always with a bleed category
    sale,             // one payment of a confirmed sale
    saleCancellation, // the reversal of one sale movement
};

QString cashMovementTypeName(CashMovementType type);
// The type as screens and receipts name it: "Fundo de Troco (Abertura)", "Suprimento (Entrada)",
// "Sangria (Retirada)", "Venda Realizada", "Cancelamento de Venda".
QString cashMovementTypeLabel(CashMovementType type);
// The type whose name equals the text exactly. Any other text raises ArgumentError
// "Tipo de movimentação de caixa desconhecido: " + the text: read as a sale, an unknown row paid
// in cash would raise the cash expected in the drawer.
CashMovementType cashMovementTypeFromDbValue(const QString &text);

} // namespace pellacorda
