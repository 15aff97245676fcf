#pragma once

// What the document printers are built with in the tests: the active company as a test sets it
// and receipt PDFs in a documents folder of the test's own.
#include "core/domain/errors.h"
#include "core/storage/background_reader.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "support/recording_pdf_viewer.h"
#include "support/sale_store_fixture.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace pellacorda::fixtures {

class FixedIssuers : public IssuerRepository
{
public:
    std::optional<Issuer> getActiveIssuer() override { return active; }
    QList<Issuer> getAllIssuers() override
    {
        return active ? QList<Issuer>{*active} : QList<Issuer>{};
    }
    void saveIssuer(const Issuer &issuer) override { active = issuer; }

    std::optional<Issuer> active;
};

struct ReceiptPdfFolder
{
    QString receiptFolder() const
    {
        return QDir(documents.path()).filePath(QStringLiteral("Pellacorda/Comprovantes"));
    }
    // The receipt PDFs written so far.
    QStringList files() const
    {
        return QDir(receiptFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir documents;
    PdfReceiptWriter writer{[this] { return documents.path(); }};
};

// A company whose header wraps differently at 32, 40 and 100 columns.
inline Issuer longNamedIssuer()
{
    return Issuer{.name = QStringLiteral("Padaria e Confeitaria Estrela do Amanhecer Ltda"),
                  .document = QStringLiteral("11222333000181"),
                  .stateRegistry = QStringLiteral("110042490114"),
                  .phoneNumber = QStringLiteral("1133334444"),
                  .address = {.street = QStringLiteral("Avenida Presidente Juscelino Kubitschek"),
                              .streetNumber = QStringLiteral("1909"),
                              .district = QStringLiteral("Vila Nova Conceição"),
                              .postalCode = QStringLiteral("04543907"),
                              .city = QStringLiteral("São Paulo"),
                              .state = QStringLiteral("SP")}};
}

// The session "cx-1" of the stores below, closed at 18:00 with the float of 100,00 and the
// counted cash.
inline CashSession closedDaySession(double declaredCash, QList<CashMovement> movements = {})
{
    return CashSession({
        .id = QStringLiteral("cx-1"),
        .operatorId = QStringLiteral("adm-1"),
        .operatorName = QStringLiteral("Ana"),
        .openedAt = localTime(2026, 3, 5, 8, 0),
        .closedAt = localTime(2026, 3, 5, 18, 0),
        .initialAmount = 100,
        .status = CashSessionStatus::closed,
        .declaredCash = declaredCash,
        .movements = std::move(movements),
    });
}

// What the document printers read and write, the printer gateway aside: the sale store with an
// open session "cx-1" and a company with a long header, the report store over it, the viewer and
// the PDF folder.
struct DocumentPrinterStores
{
    DocumentPrinterStores()
    {
        sales.openSession();
        issuers.active = longNamedIssuer();
    }

    // Saves the counter sale `id` into the session and cancels it at 15:01.
    Sale cancelledSale(const QString &id)
    {
        sales.save(counterSale(id));
        sales.now = localTime(2026, 3, 5, 15, 1);
        sales.sales.cancelSaleWithAudit(
            id, SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                                       .authorizerName = QStringLiteral("Ana Gerente"),
                                       .operatorId = QStringLiteral("adm-1"),
                                       .operatorName = QStringLiteral("Ana"),
                                       .reason = QStringLiteral("Cliente desistiu"),
                                       .authorizedAt = localTime(2026, 3, 5, 15, 0)}));
        return *sales.sales.getSaleById(id);
    }

    SaleStoreFixture sales;
    ReceiptPdfFolder pdfs;
    RecordingPdfViewer viewer;
    FixedIssuers issuers;
    BackgroundReader reads{sales.service()};
    SqliteReportRepository reports{sales.service(), reads};
};

} // namespace pellacorda::fixtures
