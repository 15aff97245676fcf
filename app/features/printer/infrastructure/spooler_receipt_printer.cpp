/*
 * Delivers a sale's receipt to paper or, failing that, to a PDF that is then opened. Both entry
 * points first read the receipt number, the active issuer and the stored sale, and reuse these for
 * the paper text and the PDF, so the two show the same data. Printer and viewer errors are turned
 * into booleans by small helpers, and the entry points branch on those; errors from reading the
 * data or saving the PDF reach the caller.
 */
#include "features/printer/infrastructure/spooler_receipt_printer.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"
#include "core/utils/app_paths.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/pdv/domain/sale_repository.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/receipt_formatter.h"
#include "features/printer/domain/receipt_output_gateway.h"
#include "features/printer/infrastructure/desktop_pdf_viewer.h"
#include "features/printer/infrastructure/sale_receipt_pdf.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace pellacorda {

SpoolerReceiptPrinter::SpoolerReceiptPrinter(DatabaseService &database,
                                             SaleRepository &sales,
                                             ReceiptOutputGateway &gateway,
                                             IssuerRepository &issuers,
                                             std::optional<PdfReceiptWriter> writer,
                                             std::unique_ptr<PdfViewer> viewer)
    : m_database(database)
    , m_sales(sales)
    , m_gateway(gateway)
    , m_issuers(issuers)
    , m_writer(writer ? std::move(*writer) : PdfReceiptWriter(&AppPaths::documentsFolder))
    , m_viewer(viewer ? std::move(viewer) : std::make_unique<DesktopPdfViewer>())
{
}

// Defined here because the header only forward-declares PdfViewer, and destroying the unique_ptr
// needs the complete type.
SpoolerReceiptPrinter::~SpoolerReceiptPrinter() = default;

std::optional<qint64> SpoolerReceiptPrinter::receiptNumber(const QString &saleId)
{
    StatementLease query =
        m_database.statement("SELECT number FROM sale_receipt_number WHERE sale_id = ? LIMIT 1");
    // SQLite counts bound parameters from 1 but result columns from 0.
    query->bind(1, saleId.toStdString());
    if (!query->executeStep())
        return std::nullopt;
    return query->getColumn(0).getInt64();
}

Sale SpoolerReceiptPrinter::storedSale(const Sale &sale)
{
    std::optional<Sale> stored = m_sales.getSaleById(sale.id());
    return stored ? std::move(*stored) : sale;
}

// The text is taken by value so that it stays alive in the coroutine's frame across both awaits.
QCoro::Task<bool> SpoolerReceiptPrinter::printed(QString text, int paperWidthMm)
{
    try {
        const std::optional<QString> printer = co_await usablePrinter(m_gateway);
        if (!printer)
            co_return false;
        co_await m_gateway.printReceipt(*printer, text, paperWidthMm);
        co_return true;
    } catch (const std::exception &) {
        // Printer trouble only sends the receipt to its PDF.
        co_return false;
    }
}

bool SpoolerReceiptPrinter::opened(const QString &path)
{
    try {
        m_viewer->open(path);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QCoro::Task<> SpoolerReceiptPrinter::printSale(Sale given)
{
    // Cleared before anything can fail, so after a printed receipt or an error the getters do not
    // report an earlier sale's PDF.
    m_lastPdfPath.reset();
    m_lastPdfOpenFailed = false;
    const std::optional<qint64> number = receiptNumber(given.id());
    if (!number)
        throw StateError(QStringLiteral("Número do cupom não encontrado."));
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    const Sale sale = storedSale(given);
    // Fixed at 40 columns for the 80 mm roll, the one paper this path prints on.
    const QString text = ReceiptFormatter(40, true).format(sale, number, issuer);
    if (co_await printed(text, 80))
        co_return;
    // Sale 123 gives the prefix "Venda_123", to which the writer adds its own unique part.
    const QString path = m_writer.saveDocument(buildSaleReceiptPdf(sale, number, issuer),
                                               QStringLiteral("Venda_%1").arg(*number));
    // Set only once the file exists and before the viewer is tried, so a failed opening still
    // leaves the path to show.
    m_lastPdfPath = path;
    m_lastPdfOpenFailed = !opened(path);
}

QCoro::Task<QString> SpoolerReceiptPrinter::outputSale(Sale given, int paperWidthMm, bool print)
{
    // A4 is for PDF only: 210 passes with `print` false and raises with it true. The check
    // precedes every read.
    if ((paperWidthMm != 58 && paperWidthMm != 80 && paperWidthMm != 210) ||
        (print && paperWidthMm == 210))
        throw ArgumentError(QStringLiteral("Largura inválida para esta saída."));
    // Unlike in `printSale`, a missing number is no error here: the empty optional goes on to the
    // formatter and the PDF.
    const std::optional<qint64> number = receiptNumber(given.id());
    const Sale sale = storedSale(given);
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    bool printerFailed = false;
    if (print) {
        // The column count follows the paper, so the text fits the 58 mm roll as well as the 80 mm
        // one.
        const QString text =
            ReceiptFormatter(IssuerReceiptHeader::columnsForPaper(paperWidthMm), true)
                .format(sale, number, issuer);
        if (co_await printed(text, paperWidthMm))
            co_return QStringLiteral("Comprovante enviado à fila de impressão.");
        printerFailed = true;
    }
    const QString path = m_writer.saveDocument(
        buildSaleReceiptPdf(sale, number, issuer, paperWidthMm), QStringLiteral("Reimpressao"));
    // A failed opening has its own message, which wins over the printer notice; it carries the
    // path so the operator can find the file.
    if (!opened(path))
        co_return QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente: ") + path;
    co_return (printerFailed ? QStringLiteral("Impressora indisponível. ") : QString()) +
        QStringLiteral("Comprovante salvo em: ") + path;
}

} // namespace pellacorda
