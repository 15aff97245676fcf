#pragma once

// The sales history as the program builds it: the real sale store, kitchen tickets through the
// real ticket service (the kitchen printer played by the test), the real sale and cancellation
// receipt printers on the private spooler's gateway (started only by tests that print) with
// PDFs in a documents folder of the test's own, the real NFC-e service on the TLS fake backend,
// in São Paulo time on a clock the test sets.
#include "core/storage/background_reader.h"
#include "features/nfce/application/nfce_service.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "features/pdv/application/sales_history_provider.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/document_output.h"
#include "features/printer/infrastructure/spooler_receipt_printer.h"
#include "support/dialog_outcome.h"
#include "support/document_printers_fixture.h"
#include "support/nfce_client_fixture.h"
#include "support/pdv_fixture.h"
#include "support/printing_spooler.h"
#include "support/scoped_time_zone.h"

#include <QTest>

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

    // An NFC-e the backend authorised for the stored sale `saleId` at `issuedAt`, kept by both.
    NfceRecord authorizeNfce(const QString &saleId, TimePoint issuedAt, qint64 number = 123)
    {
        const QString key = QStringLiteral("3525%1").arg(number, 40, 10, QLatin1Char('0'));
        const QString id = QStringLiteral("nfce-") + QString::number(number);
        nfceCloud.cloud.nfces[id.toStdString()] = {{"id", id.toStdString()},
                                                   {"key", key.toStdString()},
                                                   {"number", number},
                                                   {"series", "1"},
                                                   {"status", 1}};
        const NfceRecord record(
            {.id = id, .saleId = saleId, .accessKey = key, .number = number, .issuedAt = issuedAt});
        nfce.persistRecord(record);
        return record;
    }
    // The cancellations the backend was asked for.
    qsizetype cancelRequests() const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : nfceCloud.backend.requests())
            count += request.path.endsWith(QStringLiteral("/cancel/")) ? 1 : 0;
        return count;
    }
    QStringList nfceFiles() const
    {
        return QDir(NfceFileStorage::resolveDirectory()).entryList(QDir::Files, QDir::Name);
    }

    // Handles the events until the history's reads have come back and been shown.
    void settle() { fixtures::settle(backgroundReads); }

    QTemporaryDir documents;
    QString documentsFolder = documents.path(); // where the PDFs go; a test may spoil it
    PdfReceiptWriter pdfWriter{[this] { return documentsFolder; }};
    RecordingPdfViewer viewer;
    DocumentOutput cancellationOutput{gateway, pdfWriter, viewer};
    DesktopCancellationReceiptPrinter cancellations{sales, issuers, cancellationOutput};
    SpoolerReceiptPrinter saleReceipts{
        service(), sales, gateway, issuers, pdfWriter, std::make_unique<RecordingPdfViewer>()};
    NfceClientFixture nfceCloud;
    SqliteNfceRepository nfceRecords{service()};
    RecordingPdfViewer nfceViewer;
    NfceFileStorage nfceStorage{nfceViewer};
    NfceService nfce{nfceCloud.source, nfceRecords, nfceStorage, [this] { return now; }};
    // The cloud session the history reads; a test may blank it.
    CloudConnection cloud{.authToken = QStringLiteral("access-1"),
                          .baseUrl = nfceCloud.base(),
                          .branchOwnerId = QStringLiteral("branch-7")};
    BackgroundReader backgroundReads{service()};
    SqliteSalesHistoryReader historyReader{service(), backgroundReads};
    SalesHistoryProvider history{{operatorSession.session, cancellations, tickets, saleReceipts,
                                  sales, historyReader, nfce, [this] { return cloud; }},
                                 [this] { return now; }};
};

} // namespace pellacorda::fixtures
