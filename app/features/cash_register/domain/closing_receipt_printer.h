#pragma once

#include "core/domain/errors.h"
#include "features/cash_register/domain/cash_session.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace pellacorda {

// No usable receipt printer is chosen, so a closing receipt cannot be printed (it can still be
// saved as PDF).
class PrinterNotConfigured : public PellacordaError
{
public:
    PrinterNotConfigured() : PellacordaError(QStringLiteral("Impressora não configurada")) {}
};

// Delivers the receipt of a closed session on the usual 80 mm roll.
class ClosingReceiptPrinter
{
public:
    virtual ~ClosingReceiptPrinter() = default;

    // Completes once the printer took the job; raises PrinterNotConfigured without a usable
    // printer, and the printer's own failure.
    virtual QCoro::Task<> printThermal(CashSession session) = 0;
    // Saves the receipt as a PDF and opens it; gives the sentence saying where it went.
    virtual QCoro::Task<QString> savePdf(CashSession session) = 0;
};

// A closing receipt printer for a chosen paper width in millimetres: 58 or 80 on the roll, 210
// (A4) only as PDF.
class WidthAwareClosingReceiptPrinter : public ClosingReceiptPrinter
{
public:
    virtual QCoro::Task<> printThermalWithWidth(CashSession session, int paperWidthMm) = 0;
    virtual QCoro::Task<QString> savePdfWithWidth(CashSession session, int paperWidthMm) = 0;
};

} // namespace pellacorda
