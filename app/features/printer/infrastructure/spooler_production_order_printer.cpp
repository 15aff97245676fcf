/*
 * Takes a kitchen ticket through three stages: format it, try the thermal queue, and fall back to
 * a PDF. Each stage has its own catch, because what may be told to the operator depends on how far
 * the ticket got. Once the print call has started, a failure no longer proves that nothing was
 * printed, and that fact travels as `uncertain` into the fallback, where it decides both the
 * status and the wording.
 */
#include "features/printer/infrastructure/spooler_production_order_printer.h"

#include "core/utils/app_paths.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/production_order_formatter.h"
#include "features/printer/infrastructure/desktop_pdf_viewer.h"
#include "features/printer/infrastructure/production_order_pdf.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

namespace pellacorda {

SpoolerProductionOrderPrinter::SpoolerProductionOrderPrinter(WindowsPrinterGateway &gateway,
                                                             std::optional<PdfReceiptWriter> writer,
                                                             std::unique_ptr<PdfViewer> viewer)
    : m_gateway(gateway)
    , m_writer(writer ? std::move(*writer) : PdfReceiptWriter(&AppPaths::documentsFolder))
    , m_viewer(viewer ? std::move(viewer) : std::make_unique<DesktopPdfViewer>())
{
}

SpoolerProductionOrderPrinter::~SpoolerProductionOrderPrinter() = default;

// The order is taken by value because a coroutine may suspend: its own copy lives in the frame
// until the task ends, whatever the caller does with the original.
QCoro::Task<ProductionPrintResult> SpoolerProductionOrderPrinter::print(ProductionOrder order,
                                                                        bool reprint)
{
    // Formatted before the printer is looked up, so a failure here surely sent nothing and can be
    // a plain "failed". The optional lets the ticket outlive the try block, since both the print
    // call and the PDF use it.
    std::optional<StyledReceiptDocument> ticket;
    try {
        ticket = ProductionOrderFormatter::format(order, reprint);
    } catch (...) {
        co_return ProductionPrintResult{
            QStringLiteral("failed"),
            QStringLiteral("Não foi possível preparar a comanda de produção."), std::nullopt};
    }

    std::optional<QString> printer;
    try {
        printer = co_await usablePrinter(m_gateway, true);
    } catch (...) {
        // Nothing was sent: the ticket goes to its PDF.
    }
    bool uncertain = false;
    if (printer) {
        try {
            co_await m_gateway.printStyledReceipt(*printer, *ticket);
            // "submitted" means only that the queue accepted the job, hence the request to check
            // the output.
            co_return ProductionPrintResult{
                QStringLiteral("submitted"),
                QStringLiteral("Comanda de produção enviada à fila de impressão. Confira a saída "
                               "na impressora."),
                std::nullopt};
        } catch (...) {
            // The job may have reached the printer before the call failed.
            uncertain = true;
        }
    }
    // Reached with no usable printer (`uncertain` false) or after a failed print call (true).
    co_return saveContingencyPdf(*ticket, uncertain);
}

ProductionPrintResult
SpoolerProductionOrderPrinter::saveContingencyPdf(const StyledReceiptDocument &ticket,
                                                  bool uncertain)
{
    // Used whether or not the ticket had a possible print; only the case where nothing was sent
    // and nothing saved replaces it with "failed".
    const QString status = uncertain ? QStringLiteral("uncertain") : QStringLiteral("pdf_saved");
    QString path;
    try {
        path = m_writer.saveDocument(buildStyledProductionOrderPdf(ticket),
                                     QStringLiteral("Comanda_Producao"));
    } catch (...) {
        // Losing the PDF must not hide a possible print: the status stays "uncertain", because
        // "failed" would invite a reprint and a duplicate ticket.
        if (uncertain)
            return {
                status,
                QStringLiteral("Não foi possível confirmar o envio da comanda nem salvar o PDF. "
                               "Confira a impressora antes de reimprimir: pode haver "
                               "duplicidade."),
                std::nullopt};
        return {QStringLiteral("failed"),
                QStringLiteral("Não foi possível enviar ou salvar a comanda de produção. Tente "
                               "novamente pelo histórico."),
                std::nullopt};
    }
    QStringList sentences;
    sentences << (uncertain ? QStringLiteral("Não foi possível confirmar o envio da comanda. "
                                             "Confira a impressora antes de reimprimir: pode "
                                             "haver duplicidade.")
                            : QStringLiteral("Comanda não enviada à impressora."))
              << QStringLiteral("PDF de contingência salvo em: ") + path + QLatin1Char('.');
    // The file is already saved, so a viewer failure only adds a sentence; the status and the path
    // stay as they are.
    try {
        m_viewer->open(path);
    } catch (...) {
        sentences << QStringLiteral("Não foi possível abrir o PDF automaticamente.");
    }
    return {status, sentences.join(QLatin1Char(' ')), path};
}

} // namespace pellacorda
