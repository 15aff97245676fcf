#pragma once

#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/sale.h"

#include <QString>

#include <optional>

namespace pellacorda {

// The plain text of a sale's non-fiscal receipt ("CUPOM DE VENDA"), laid out with spaces for a
// fixed number of columns: 32 and 40 for the thermal rolls, 100 for the PDF. Pure: it reads only
// what it is given.
class ReceiptFormatter
{
public:
    // `width` 32, 40 or 100, any other raising ArgumentError "Largura inválida."; `tableItems`
    // lays the items out as a table of description, quantity, unit price and total, instead of
    // the name above its quantity and price.
    explicit ReceiptFormatter(int width = 40, bool tableItems = false);

    int width() const { return m_width; }
    bool tableItems() const { return m_tableItems; }

    // `receiptNumber` is the sale's number from the store, when it has one; without an issuer
    // the header names the program.
    QString format(const Sale &sale,
                   const std::optional<qint64> &receiptNumber,
                   const std::optional<Issuer> &issuer) const;

private:
    int m_width;
    bool m_tableItems;
};

} // namespace pellacorda
