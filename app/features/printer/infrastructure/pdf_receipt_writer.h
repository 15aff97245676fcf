#pragma once

#include "features/printer/infrastructure/pdf_document.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace pellacorda {

class IssuerReceiptHeader;
class ReceiptFonts;

// Writes receipt PDFs into Pellacorda/Comprovantes under the documents folder, each under a new
// name (prefix, "_", a version-4 UUID, ".pdf"), so writers running at once never meet. Every
// failure (fonts, folder, writing) raises StateError and leaves no file behind.
class PdfReceiptWriter
{
public:
    // `documentsFolder` yields the user's documents folder at each save.
    explicit PdfReceiptWriter(std::function<QString()> documentsFolder);

    // A plain-text receipt laid out like the thermal one, at 58, 80 or 210 mm (ArgumentError for
    // other widths). The text must begin with `header`'s centred lines at `textColumns`, the
    // columns it was laid out with (the paper's when none is given): they are replaced by the
    // typeset header. Returns the file's full path.
    QString save(const QString &text,
                 const IssuerReceiptHeader &header,
                 const QString &prefix,
                 int paperWidthMm = 80,
                 std::optional<int> textColumns = std::nullopt) const;
    // Writes a built document, flushed to disk before it returns; returns the file's full path.
    QString saveDocument(const PdfDocument &document, const QString &prefix) const;

private:
    std::function<QString()> m_documentsFolder;
};

// Receipt text lines as PDF blocks, one per line: blank lines become small gaps, rule lines
// dashed rules, space-padded label/value lines two real columns; titles, headings and totals are
// bold and larger. With `firstLineIsTitle`, the first text line above the first rule is the title.
PdfBlocks receiptTextWidgets(const QStringList &lines,
                             const ReceiptFonts &fonts,
                             bool firstLineIsTitle = true);

} // namespace pellacorda
