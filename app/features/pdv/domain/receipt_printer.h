#pragma once

#include "features/pdv/domain/sale.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// The receipt of a sale just checked out (or retried): on the receipt printer when one is
// usable, else as a PDF that is opened for the operator. Printer trouble never fails it.
class ReceiptPrinter
{
public:
    virtual ~ReceiptPrinter() = default;

    // Fails when the sale has no receipt number, or when the PDF cannot be made.
    virtual QCoro::Task<> printSale(Sale sale) = 0;
};

// What became of the last automatic receipt.
class ReceiptOutputInfo
{
public:
    virtual ~ReceiptOutputInfo() = default;

    // The PDF the last receipt was written to; none when it went to the printer.
    virtual std::optional<QString> lastPdfPath() const = 0;
    // The last receipt's PDF was written but could not be opened.
    virtual bool lastPdfOpenFailed() const = 0;
};

// A stored sale's receipt again, as the operator asks: on paper at 58 or 80 mm, or as a PDF at
// 58, 80 or 210 (A4) mm.
class SaleReceiptOutput
{
public:
    virtual ~SaleReceiptOutput() = default;

    // The message for the operator. ArgumentError "Largura inválida para esta saída." for another
    // width or paper at A4.
    virtual QCoro::Task<QString> outputSale(Sale sale, int paperWidthMm, bool print) = 0;
};

} // namespace pellacorda
