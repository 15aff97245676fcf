#pragma once

#include "features/pdv/domain/receipt_printer.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"

#include <memory>

namespace pellacorda {

class DatabaseService;
class IssuerRepository;
class PdfViewer;
class ReceiptOutputGateway;
class SaleRepository;

// Delivers a stored sale's receipt: to the chosen thermal printer when it is usable, else as a
// PDF under the receipts folder, opened for the operator. The receipt shows the sale as stored,
// so a sale cancelled since it was loaded prints as cancelled. The point of sale and the sales
// history each get their own printer; only `printSale` sets the last PDF's facts.
class SpoolerReceiptPrinter : public ReceiptPrinter,
                              public SaleReceiptOutput,
                              public ReceiptOutputInfo
{
public:
    // All must outlive the printer. The writer and the viewer default to the user's documents
    // folder and the desktop's viewer.
    SpoolerReceiptPrinter(DatabaseService &database,
                          SaleRepository &sales,
                          ReceiptOutputGateway &gateway,
                          IssuerRepository &issuers,
                          std::optional<PdfReceiptWriter> writer = std::nullopt,
                          std::unique_ptr<PdfViewer> viewer = nullptr);
    ~SpoolerReceiptPrinter() override;

    // StateError "Número do cupom não encontrado." for a sale without its number row, before
    // anything is printed or saved.
    QCoro::Task<> printSale(Sale sale) override;
    QCoro::Task<QString> outputSale(Sale sale, int paperWidthMm, bool print) override;

    std::optional<QString> lastPdfPath() const override { return m_lastPdfPath; }
    bool lastPdfOpenFailed() const override { return m_lastPdfOpenFailed; }

private:
    std::optional<qint64> receiptNumber(const QString &saleId);
    // The stored copy of the sale; the given one when it is not stored.
    Sale storedSale(const Sale &sale);
    // Sends the text when the saved choice is a usable printer; false when it is not, or when
    // listing or printing fails.
    QCoro::Task<bool> printed(QString text, int paperWidthMm);
    // True when the viewer opened the file.
    bool opened(const QString &path);

    DatabaseService &m_database;
    SaleRepository &m_sales;
    ReceiptOutputGateway &m_gateway;
    IssuerRepository &m_issuers;
    PdfReceiptWriter m_writer;
    std::unique_ptr<PdfViewer> m_viewer;
    std::optional<QString> m_lastPdfPath;
    bool m_lastPdfOpenFailed = false;
};

} // namespace pellacorda
