/*
 * Turns cash movement types into their stored names and back, and into the Portuguese labels shown
 * to users. Reading a name has no table of its own: it compares the text with what the writing
 * function gives for each type, so the two directions cannot drift apart.
 */
#include "features/cash_register/domain/cash_movement_type.h"

#include "core/domain/errors.h"

namespace pellacorda {

QString cashMovementTypeName(CashMovementType type)
{
    switch (type) {
    case CashMovementType::opening:
        return QStringLiteral("opening");
    case CashMovementType::supply:
        return QStringLiteral("supply");
    case CashMovementType::bleed:
        return QStringLiteral("bleed");
    case CashMovementType::sale:
        return QStringLiteral("sale");
    case CashMovementType::saleCancellation:
        return QStringLiteral("saleCancellation");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QStringLiteral("sale");
}

CashMovementType cashMovementTypeFromDbValue(const QString &text)
{
    // A new type must join this list too, or its stored rows are refused on reading. The match is
    // exact: "Sale" is not "sale".
    for (CashMovementType type :
         {CashMovementType::opening, CashMovementType::supply, CashMovementType::bleed,
          CashMovementType::sale, CashMovementType::saleCancellation}) {
        if (cashMovementTypeName(type) == text)
            return type;
    }
    throw ArgumentError(QStringLiteral("Tipo de movimentação de caixa desconhecido: ") + text);
}

QString cashMovementTypeLabel(CashMovementType type)
{
    switch (type) {
    case CashMovementType::opening:
        return QStringLiteral("Fundo de Troco (Abertura)");
    case CashMovementType::supply:
        return QStringLiteral("Suprimento (Entrada)");
    case CashMovementType::bleed:
        return QStringLiteral("Sangria (Retirada)");
    case CashMovementType::sale:
        return QStringLiteral("Venda Realizada");
    case CashMovementType::saleCancellation:
        break;
    }
    return QStringLiteral("Cancelamento de Venda");
}

} // namespace pellacorda
