/*
 * Encodes each styled line as its style commands, its wrapped text and a full reset, so no style
 * leaks into the next line. The same reset opens the output, which makes the result independent of
 * the printer's earlier state.
 */
#include "features/printer/domain/styled_receipt_esc_pos.h"

#include "core/formatters/receipt_text_wrap.h"
#include "features/printer/domain/esc_pos_commands.h"

namespace pellacorda {
namespace {

using namespace EscPos;

// Columns of an 80 mm roll in each size: font B is narrower than font A.
int wrapWidth(const StyledReceiptLine &line)
{
    // Font B alone doesn't widen the limit: it counts only together with double size.
    if (line.doubleSize)
        return line.fontB ? 26 : 20;
    return 40;
}

} // namespace

QString StyledReceiptEscPos::encode(const StyledReceiptDocument &document)
{
    const QString reset = normalPrintMode() + doubleSize(false) + fontB(false) + emphasis(false) +
                          align(false) + lineSpacing(normalLineSpacing);
    QString output = reset;
    for (const StyledReceiptLine &line : document.lines()) {
        QString text = line.text;
        text.replace(QChar(0x2014), QLatin1Char('-'));
        const QStringList pieces = wrapReceiptText(printableText(text), wrapWidth(line));

        output += align(line.center) + emphasis(line.bold);
        if (line.fontB)
            output += fontB(true);
        output += doubleSize(line.doubleSize);
        if (line.doubleSize)
            output += lineSpacing(line.fontB ? titleLineSpacing : doubleSizeLineSpacing);
        // A line that wraps to nothing still feeds once, so blank lines keep their vertical space.
        if (pieces.isEmpty())
            output += lineFeed;
        for (const QString &piece : pieces)
            output += piece + lineFeed;
        output += reset;
    }
    return output;
}

} // namespace pellacorda
