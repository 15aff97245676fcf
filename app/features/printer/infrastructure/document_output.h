#pragma once

#include "features/printer/domain/issuer_receipt_header.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pellacorda {

class PdfDocument;
class PdfReceiptWriter;
class PdfViewer;
class ReceiptOutputGateway;

// A receipt PDF written to the documents folder, and whether the viewer could be started on it.
struct SavedPdf
{
    QString path;
    bool opened = false;
};

// The two ways out of a plain-text document: the saved printer when it is usable, else a PDF
// that is opened for the user. All three collaborators must outlive it.
class DocumentOutput
{
public:
    DocumentOutput(ReceiptOutputGateway &gateway,
                   const PdfReceiptWriter &pdfWriter,
                   PdfViewer &viewer)
        : m_gateway(gateway), m_pdfWriter(pdfWriter), m_viewer(viewer)
    {
    }

    ReceiptOutputGateway &gateway() const { return m_gateway; }

    // True once the usable printer's queue took the job; false when no printer is usable or
    // reading the choice, listing or printing failed (logged), so the caller takes its PDF way.
    QCoro::Task<bool> printWhenUsable(QString text, int paperWidthMm) const;
    // Saves the text as a PDF and opens it. A failure to save propagates; a viewer that cannot
    // be started leaves `opened` false.
    SavedPdf saveAndOpen(const QString &text,
                         const IssuerReceiptHeader &header,
                         const QString &prefix,
                         int paperWidthMm,
                         std::optional<int> textColumns = std::nullopt) const;

    // Saves a built document as a PDF and opens it, as above.
    SavedPdf saveAndOpen(const PdfDocument &document, const QString &prefix) const;

    // None once printed; else the text saved as a PDF and opened, and `savedMessage` of it.
    QCoro::Task<std::optional<QString>> printOrSave(QString text,
                                                    IssuerReceiptHeader header,
                                                    QString prefix,
                                                    int paperWidthMm,
                                                    std::optional<int> textColumns) const;

    // "Comprovante salvo em: " and the path, or, when it was not opened, "PDF salvo, mas não foi
    // possível abrir automaticamente: " and the path.
    static QString savedMessage(const SavedPdf &pdf);

private:
    // Starts the viewer on a saved PDF.
    SavedPdf opened(const QString &path) const;

    ReceiptOutputGateway &m_gateway;
    const PdfReceiptWriter &m_pdfWriter;
    PdfViewer &m_viewer;
};

} // namespace pellacorda
