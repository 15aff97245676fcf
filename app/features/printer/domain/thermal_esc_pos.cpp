/*
 * Walks the receipt line by line and derives each line's style from its position and wording,
 * since plain text carries none. Two flags hold the state: one lasts until the first rule line,
 * the other until the first line with text. Each line sets its own style and ends with a reset, so
 * the lines don't affect each other's printing.
 */
#include "features/printer/domain/thermal_esc_pos.h"

#include "core/domain/errors.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/unicode_text.h"
#include "features/printer/domain/esc_pos_commands.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace pellacorda {
namespace {

using namespace EscPos;

bool isRuleLine(const QString &trimmed)
{
    // The empty check matters because all_of is true for an empty range: without it, a blank line
    // would end the header.
    return !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

bool isCenteredPhrase(const QString &trimmed)
{
    static const std::array<QString, 5> phrases = {
        QStringLiteral("ASSINATURA"), QStringLiteral("Assinatura do Responsável"),
        QStringLiteral("NAO FISCAL"), QStringLiteral("DOCUMENTO SEM VALOR FISCAL"),
        QStringLiteral("Obrigado pela preferencia!")};
    return std::find(phrases.begin(), phrases.end(), trimmed) != phrases.end();
}

bool isBoldHeading(const QString &trimmed)
{
    static const std::array<QString, 5> prefixes = {
        QStringLiteral("Código"), QStringLiteral("DESCRICAO"), QStringLiteral("TOTAL R$"),
        QStringLiteral("Valor total:"), QStringLiteral("VALOR CANCELADO")};
    // Prefixes are enough here because these headings share their line with other columns or a
    // value, as "Valor total:" does with its amount.
    return trimmed == QLatin1String("VENDA CANCELADA") ||
           std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString &prefix) { return trimmed.startsWith(prefix); });
}

void appendWrapped(QString &output, const QString &text, int width)
{
    for (const QString &piece : wrapReceiptText(text, width))
        output += piece + lineFeed;
}

QString withoutTrailingWhiteSpace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace

QString ThermalEscPos::prepare(const QString &text, int paperWidthMm)
{
    if (paperWidthMm != 58 && paperWidthMm != 80) {
        throw ArgumentError(
            QStringLiteral("paperWidthMm inválido para impressão térmica: %1 (use 58 ou 80).")
                .arg(paperWidthMm));
    }
    const int width = columns(paperWidthMm);
    // The title is printed double size in font B, so fewer characters fit: 32 * 2 / 3 gives 21 on
    // 58 mm and 40 * 2 / 3 gives 26 on 80 mm.
    const int titleWidth = width * 2 / 3;
    const QString lineReset = doubleSize(false) + fontB(false) + emphasis(false) + align(false) +
                              lineSpacing(normalLineSpacing);

    QString output = normalPrintMode() + doubleSize(false) + fontB(false) +
                     lineSpacing(normalLineSpacing) + align(false);
    bool header = true;
    bool noTitleYet = true;
    // Trailing line feeds are dropped first, or each would become a styled blank line. Empty text
    // still yields one blank line.
    const QStringList lines = withoutTrailingWhiteSpace(printableText(text)).split(lineFeed);
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // The flag is cleared before the style is chosen, so the rule itself is already outside
        // the header. A text without a rule stays centred and bold to its end.
        if (isRuleLine(trimmed))
            header = false;
        const bool title = noTitleYet && !trimmed.isEmpty();
        if (!trimmed.isEmpty())
            noTitleYet = false;
        const bool centered = header || isCenteredPhrase(trimmed);
        const bool bold = title || header || isBoldHeading(trimmed);

        output += align(centered) + emphasis(bold);
        if (title) {
            output += fontB(true) + doubleSize(true) + lineSpacing(titleLineSpacing);
            appendWrapped(output, trimmed, titleWidth);
        } else if (codePointCount(trimmed) > width) {
            // Wrapping starts from the trimmed text, so an overlong line loses its indentation.
            appendWrapped(output, trimmed, width);
        } else {
            // Other lines keep their spaces: they align the formatters' columns.
            output += (centered ? trimmed : line) + lineFeed;
        }
        output += lineReset;
    }
    return output;
}

} // namespace pellacorda
