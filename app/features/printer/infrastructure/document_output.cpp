/*
 * Sends a plain-text receipt to the printer or turns it into a PDF that is opened for the user.
 * printOrSave tries printWhenUsable first, and a false result leads to saveAndOpen. Both
 * saveAndOpen overloads let the writer create the file, then hand its path to opened, which starts
 * the viewer. Printer and viewer exceptions end here as a return value, while those from saving
 * reach the caller.
 */
#include "features/printer/infrastructure/document_output.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "features/printer/domain/pdf_viewer.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/receipt_output_gateway.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"

namespace pellacorda {

QCoro::Task<bool> DocumentOutput::printWhenUsable(QString text, int paperWidthMm) const
{
    // Both outcomes inside the try return at once, so the code after the handler runs only with
    // this filled in.
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> choosing = usablePrinter(m_gateway);
        const std::optional<QString> printer = co_await std::move(choosing);
        if (!printer)
            co_return false;
        QCoro::Task<> printing = m_gateway.printReceipt(*printer, std::move(text), paperWidthMm);
        co_await std::move(printing);
        co_return true;
    } catch (const std::exception &error) {
        failure = displayTextOf(error);
    }
    AppLogger::instance().warning(QStringLiteral("PRINTER"),
                                  QStringLiteral("Impressão falhou, gerando PDF: ") + *failure);
    co_return false;
}

SavedPdf DocumentOutput::saveAndOpen(const QString &text,
                                     const IssuerReceiptHeader &header,
                                     const QString &prefix,
                                     int paperWidthMm,
                                     std::optional<int> textColumns) const
{
    return opened(m_pdfWriter.save(text, header, prefix, paperWidthMm, textColumns));
}

SavedPdf DocumentOutput::saveAndOpen(const PdfDocument &document, const QString &prefix) const
{
    return opened(m_pdfWriter.saveDocument(document, prefix));
}

SavedPdf DocumentOutput::opened(const QString &path) const
{
    // The file is already on disk here, so a viewer exception costs only the flag and the path
    // still reaches the user.
    SavedPdf pdf{path};
    try {
        m_viewer.open(pdf.path);
        pdf.opened = true;
    } catch (const std::exception &) {
        // The file stays; the message tells where it is.
    }
    return pdf;
}

QCoro::Task<std::optional<QString>>
DocumentOutput::printOrSave(QString text,
                            IssuerReceiptHeader header,
                            QString prefix,
                            int paperWidthMm,
                            std::optional<int> textColumns) const
{
    // The text goes in as a copy because the PDF below needs it again when printing does not
    // succeed.
    QCoro::Task<bool> printing = printWhenUsable(text, paperWidthMm);
    if (co_await std::move(printing))
        co_return std::nullopt;
    co_return savedMessage(saveAndOpen(text, header, prefix, paperWidthMm, textColumns));
}

QString DocumentOutput::savedMessage(const SavedPdf &pdf)
{
    return (pdf.opened
                ? QStringLiteral("Comprovante salvo em: ")
                : QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente: ")) +
           pdf.path;
}

} // namespace pellacorda
