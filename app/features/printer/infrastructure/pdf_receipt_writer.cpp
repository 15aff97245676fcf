/*
 * Makes a PDF from a receipt's plain text and stores it under a new name in the receipts folder.
 * save swaps the text's own header lines for the typeset header, has receiptTextWidgets turn the
 * remaining lines into blocks, and passes the document to saveDocument, which also takes documents
 * built elsewhere. saveDocument returns a path only after the data has been synced to disk; any
 * failure on the way raises StateError.
 */
#include "features/printer/infrastructure/pdf_receipt_writer.h"

#include "core/domain/errors.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/issuer_header_pdf.h"
#include "features/printer/infrastructure/receipt_fonts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pellacorda {
namespace {

// True for one or more hyphens or underscores and nothing else: "-----" is a rule, "- 2" is not.
// Expects the line already trimmed.
bool isRuleLine(const QString &trimmed)
{
    static const QRegularExpression rule(QStringLiteral("^[-_]+$"));
    return rule.match(trimmed).hasMatch();
}

bool syncToDisk(QFile &file)
{
    // Qt's own buffer must reach the system first, or the sync below would miss the bytes still
    // held in it.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}

} // namespace

PdfReceiptWriter::PdfReceiptWriter(std::function<QString()> documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
{
}

QString PdfReceiptWriter::save(const QString &text,
                               const IssuerReceiptHeader &header,
                               const QString &prefix,
                               int paperWidthMm,
                               std::optional<int> textColumns) const
{
    const ThermalPrintConfig config(paperWidthMm);
    const ReceiptFonts fonts = ReceiptFonts::load();
    // Matches only at the end of the whole text, so trailing blank lines go while each line's
    // leading spaces, which later mean centring, stay.
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    QStringList lines = QString(text).remove(trailingSpace).split(QLatin1Char('\n'));
    // The typeset header takes the place of the text's centred one, line for line.
    const int columns = textColumns.value_or(IssuerReceiptHeader::columnsForPaper(paperWidthMm));
    // The count must use the columns the text was composed at: a header wrapped to 5 rows there
    // removes the first 5 lines, and another width could cut into the body or leave header lines
    // behind. The minimum covers a text shorter than its header.
    lines.remove(0, std::min(lines.size(), header.lines(columns).size()));
    PdfBlocks blocks = renderIssuerHeaderPdf(header, config, fonts);
    // No first line is styled as a title, since the typeset header already carries the name.
    for (PdfBlock &block : receiptTextWidgets(lines, fonts, false))
        blocks.push_back(std::move(block));
    PdfDocument document;
    document.addContent(config, std::move(blocks));
    return saveDocument(document, prefix);
}

QString PdfReceiptWriter::saveDocument(const PdfDocument &document, const QString &prefix) const
{
    // The bytes are built before the disk is touched, so a document that cannot be rendered leaves
    // neither folder nor file.
    const QByteArray bytes = document.toBytes();
    const QString folder =
        QDir(m_documentsFolder()).filePath(QStringLiteral("Pellacorda/Comprovantes"));
    if (!QDir().mkpath(folder)) {
        throw StateError(
            QStringLiteral("Não foi possível criar a pasta dos comprovantes: %1").arg(folder));
    }
    // The random identifier keeps receipts with the same prefix apart, and NewOnly below refuses
    // to overwrite a file should the name exist.
    const QString path = QDir(folder).filePath(prefix + QLatin1Char('_') +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                               QStringLiteral(".pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw StateError(QStringLiteral("Não foi possível salvar o PDF em: %1").arg(path));
    // A short write or a failed sync removes the file, so a cut-off PDF is not left among the
    // receipts.
    if (file.write(bytes) != bytes.size() || !syncToDisk(file)) {
        file.close();
        file.remove();
        throw StateError(QStringLiteral("Não foi possível salvar o PDF em: %1").arg(path));
    }
    file.close();
    return path;
}

// Works out the typesetting from the look of each line: blank lines become gaps, rule lines dashed
// rules, label and value pairs two-column rows, and the rest plain text.
PdfBlocks
receiptTextWidgets(const QStringList &lines, const ReceiptFonts &fonts, bool firstLineIsTitle)
{
    static const QStringList headings = {QStringLiteral("CAIXA"), QStringLiteral("CUPOM DE VENDA"),
                                         QStringLiteral("COMPROVANTE DE CANCELAMENTO"),
                                         QStringLiteral("TESTE DE IMPRESSAO")};
    static const QStringList totals = {QStringLiteral("TOTAL R$"), QStringLiteral("VALOR TOTAL"),
                                       QStringLiteral("Valor total:"),
                                       QStringLiteral("VALOR CANCELADO")};
    static const QRegularExpression columnGap(QStringLiteral(" {2,}"));
    PdfBlocks blocks;
    bool inHeader = true;
    bool titleTaken = false;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty()) {
            blocks.push_back(PdfGap{4});
            continue;
        }
        if (isRuleLine(t)) {
            // The first rule ends the header for good. Titles and headings are recognised only
            // above it, so an item further down that contains "CAIXA" is not set as a heading.
            inHeader = false;
            blocks.push_back(PdfRule{.dashed = true});
            continue;
        }
        const bool title = firstLineIsTitle && inHeader && !titleTaken;
        titleTaken = titleTaken || title;
        const bool heading =
            inHeader && std::any_of(headings.begin(), headings.end(),
                                    [&t](const QString &word) { return t.contains(word); });
        // Totals count anywhere in the receipt, but only at the start of the trimmed line, where
        // headings may match in the middle.
        const bool total = std::any_of(totals.begin(), totals.end(),
                                       [&t](const QString &start) { return t.startsWith(start); });
        const bool bold = title || heading || total || t == QLatin1String("VENDA CANCELADA");
        const double size = title ? 12.5 : (heading || total) ? 10 : ReceiptFonts::defaultSize;
        const QFont font = fonts.style(bold, size);
        // Two or more spaces mark a column break: "TOTAL R$      12,50" gives two parts and
        // becomes a row. A line with three parts stays one text. Splitting the trimmed line keeps
        // leading spaces from adding an empty part.
        const QStringList parts = t.split(columnGap);
        if (parts.size() == 2) {
            blocks.push_back(PdfTwoColumnRow{parts[0], parts[1], font});
            continue;
        }
        // This looks at the untrimmed line, because a leading space is the sign that the text was
        // centred with padding.
        const bool centred = line.startsWith(QLatin1Char(' ')) || title || heading;
        blocks.push_back(PdfText{t, font, centred ? Qt::AlignHCenter : Qt::AlignLeft});
    }
    return blocks;
}

} // namespace pellacorda
