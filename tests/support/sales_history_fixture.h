#pragma once

// The sales history as the program builds it: the real sale store, kitchen tickets through the
// real ticket service (the kitchen printer played by the test), the real sale and cancellation
// receipt printers on the private spooler's gateway (started only by tests that print) with
// PDFs in a documents folder of the test's own, in São Paulo time on a clock the test sets.
#include "features/pdv/application/sales_history_provider.h"
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/document_output.h"
#include "features/printer/infrastructure/spooler_receipt_printer.h"
#include "support/document_printers_fixture.h"
#include "support/pdv_fixture.h"
#include "support/printing_spooler.h"
#include "support/scoped_time_zone.h"

namespace pellacorda::fixtures {

struct SaoPauloTime : ScopedTimeZone
{
    SaoPauloTime() : ScopedTimeZone("America/Sao_Paulo") {}
};

// A sale of `total` in reais, one line of "arroz", paid as `payments` say (cash by default).
inline SaleFields historySale(const QString &id,
                              TimePoint createdAt,
                              QList<SalePayment> payments = {},
                              double total = 10)
{
    SaleFields fields = counterSale(id);
    fields.createdAt = createdAt;
    fields.items = {saleLine(id, id + QStringLiteral("-i1"), QStringLiteral("arroz"),
                             QStringLiteral("Arroz 5kg"), 1, total)};
    fields.totalAmount = total;
    if (payments.isEmpty())
        payments = {salePaymentOf(id + QStringLiteral("-p1"), PaymentMethod::cash, total)};
    fields.payments = payments;
    fields.paidAmount = total;
    return fields;
}

// A sale of one "pao", a product whose lines go on a kitchen ticket.
inline SaleFields ticketSale(const QString &id, TimePoint createdAt)
{
    SaleFields fields = historySale(id, createdAt);
    fields.items = {saleLine(id, id + QStringLiteral("-t"), QStringLiteral("pao"),
                             QStringLiteral("Pão"), 1, 10)};
    return fields;
}

class SalesHistoryFixture : public SaoPauloTime, public PdvFixture, public PrintingSpooler
{
public:
    SalesHistoryFixture()
    {
        openSession();
        addProduct(QStringLiteral("pao"), QStringLiteral("KG"), 50, true);
    }

    // Starts the private spooler and chooses its queue for every printer.
    QString startPrinting()
    {
        const QString failure = start();
        preferences.setString(QStringLiteral("printer_queue"), queue);
        return failure;
    }

    QStringList savedPdfs() const
    {
        return QDir(QDir(documents.path()).filePath(QStringLiteral("Pellacorda/Comprovantes")))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    // The consent an administrator gives himself.
    OperationAuthorization adminConsent(const QString &saleId, const QString &reason)
    {
        return operatorSession.session.validateAuthorization(AuthorizationAction::cancelSale,
                                                             saleId, std::nullopt, reason);
    }

    int rowCount(const char *sql) { return std::stoi(valueOf(sql)); }

    QTemporaryDir documents;
    QString documentsFolder = documents.path(); // where the PDFs go; a test may spoil it
    PdfReceiptWriter pdfWriter{[this] { return documentsFolder; }};
    RecordingPdfViewer viewer;
    DocumentOutput cancellationOutput{gateway, pdfWriter, viewer};
    DesktopCancellationReceiptPrinter cancellations{sales, issuers, cancellationOutput};
    SpoolerReceiptPrinter saleReceipts{
        service(), sales, gateway, issuers, pdfWriter, std::make_unique<RecordingPdfViewer>()};
    SalesHistoryProvider history{
        {operatorSession.session, cancellations, tickets, saleReceipts, sales},
        [this] { return now; }};
};

} // namespace pellacorda::fixtures
