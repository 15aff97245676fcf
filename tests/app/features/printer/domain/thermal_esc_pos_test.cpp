/*
 * Turns plain receipt text into ESC/POS, choosing each line's style from its position and wording
 * alone. One test fixes the exact bytes for a single line, the table test reads many layouts back
 * as style marks and text, and the last one checks which paper widths are refused.
 */
#include "features/printer/domain/thermal_esc_pos.h"

#include "support/esc_pos_lines.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::printedLines;

// The single line is also the title, so it gets centring, bold, font B, double size and its own
// spacing of 40 dots, written as "(". The commands after it undo each of these and bring the
// spacing back to 26 dots.
TEST(ThermalEscPosTest, StartsInNormalModeAndResetsAfterEachLine)
{
    const QString prepared = ThermalEscPos::prepare(QStringLiteral("A"), 80);
    const QString expected = QStringLiteral("\x1B!%1\x1D!%1\x1BM%1\x1B\x33\x1A\x1B\x61%1"
                                            "\x1B\x61\x01\x1B\x45\x01"
                                            "\x1BM\x01\x1D!\x11\x1B\x33("
                                            "A\n"
                                            "\x1D!%1\x1BM%1\x1B\x45%1\x1B\x61%1\x1B\x33\x1A")
                                 .arg(QChar(0));
    EXPECT_EQ(prepared.toUtf8().toHex(' '), expected.toUtf8().toHex(' '));
}

// A line of only dashes or underscores ends the header, and the first header line that isn't blank
// becomes the title. Many rows therefore start with "T\n-\n", which uses up the title so that the
// remaining lines are judged as body text.
TEST(ThermalEscPosTest, LaysOutEachLineByItsPlaceAndWording)
{
    struct Row
    {
        const char *name;
        int width;
        QString text;
        // Each entry holds four marks, a bar and the text: C for centred, B for bold, 2 for double
        // size and F for font B, with a dash for each one that is off.
        QStringList lines;
    };
    const QString rule40 = QString(40, QLatin1Char('-'));
    // Some rows differ by one character to mark a limit: "TOTAL R$" is bold and "TOTAL R" isn't,
    // and "NAO FISCAL" is centred while "NAO FISCAL!" isn't. "Pão   x" with 33 dots is 40 code
    // points but 41 UTF-8 bytes, so counting bytes would wrap it and collapse its spaces. In the
    // name with an ESC, the control characters are dropped and the "E" stays as printed text, so
    // it can't switch bold on.
    const Row rows[] = {
        {"header centred and bold above the rule, the first line as title",
         80,
         QStringLiteral("MERCADO SOL\nCNPJ: 1\n\nCUPOM DE VENDA\nNAO FISCAL\n") + rule40 +
             QStringLiteral("\nVENDA      000042\nTOTAL R$     9,50\nVENDA CANCELADA\n"
                            "DESCRICAO  QTD\nObrigado pela preferencia!\n"),
         {"CB2F|MERCADO SOL", "CB--|CNPJ: 1", "CB--|", "CB--|CUPOM DE VENDA", "CB--|NAO FISCAL",
          "----|" + rule40, "----|VENDA      000042", "-B--|TOTAL R$     9,50",
          "-B--|VENDA CANCELADA", "-B--|DESCRICAO  QTD", "C---|Obrigado pela preferencia!"}},
        {"no rule line: every line centred and bold",
         80,
         QStringLiteral("UM\ndois\n  tres  "),
         {"CB2F|UM", "CB--|dois", "CB--|tres"}},
        {"blank lines before the name are printed empty and take no title",
         58,
         QStringLiteral("\n  \nLOJA\n__\nx"),
         {"CB--|", "CB--|", "CB2F|LOJA", "----|__", "----|x"}},
        {"title wraps at 26 columns on 80 mm",
         80,
         QStringLiteral("DISTRIBUIDORA DE BEBIDAS SAO JOAO\n-"),
         {"CB2F|DISTRIBUIDORA DE BEBIDAS", "CB2F|SAO JOAO", "----|-"}},
        {"title wraps at 21 columns on 58 mm",
         58,
         QStringLiteral("DISTRIBUIDORA DE BEBIDAS SAO JOAO\n-"),
         {"CB2F|DISTRIBUIDORA DE", "CB2F|BEBIDAS SAO JOAO", "----|-"}},
        {"40 code points go as typed, 41 are wrapped and lose their runs of spaces",
         80,
         QStringLiteral("T\n-\n") + QStringLiteral("Pão   x") + QString(33, QLatin1Char('.')) +
             QStringLiteral("\nPão   x") + QString(34, QLatin1Char('.')),
         {"CB2F|T", "----|-", "----|Pão   x" + QString(33, QLatin1Char('.')),
          "----|Pão x" + QString(34, QLatin1Char('.'))}},
        {"bullet, tab, carriage return and ESC in a product name",
         80,
         QStringLiteral("T\n-\nCafé\t•\x1B\x45\x01 Forte\r"),
         {"CB2F|T", "----|-", "----|Café-E Forte"}},
        {"trailing blank lines dropped, blank lines between kept",
         80,
         QStringLiteral("T\n-\na\n\n \nb\n\n\n  \n"),
         {"CB2F|T", "----|-", "----|a", "----|", "----| ", "----|b"}},
        {"closing phrases centred only when alone on their line",
         80,
         QStringLiteral("T\n-\n  NAO FISCAL  \nASSINATURA\nASSINATURA: ____\n"
                        "Assinatura do Responsável\nDOCUMENTO SEM VALOR FISCAL\nNAO FISCAL!"),
         {"CB2F|T", "----|-", "C---|NAO FISCAL", "C---|ASSINATURA", "----|ASSINATURA: ____",
          "C---|Assinatura do Responsável", "C---|DOCUMENTO SEM VALOR FISCAL", "----|NAO FISCAL!"}},
        {"bold headings of the other documents",
         58,
         QStringLiteral("T\n-\nCódigo: 7\nValor total: 3\nVALOR CANCELADO 1\nTOTAL R 1"),
         {"CB2F|T", "----|-", "-B--|Código: 7", "-B--|Valor total: 3", "-B--|VALOR CANCELADO 1",
          "----|TOTAL R 1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(printedLines(ThermalEscPos::prepare(row.text, row.width)), row.lines);
    }
}

// A4 is refused here although ThermalPrintConfig accepts 210, because this text is meant for rolls
// only.
TEST(ThermalEscPosTest, OnlyThermalRollsAreAccepted)
{
    for (int width : {210, 100}) {
        SCOPED_TRACE(width);
        const QString failure =
            failureOf([&] { ThermalEscPos::prepare(QStringLiteral("x"), width); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ArgumentError: paperWidthMm")))
            << failure.toStdString();
    }
}

} // namespace
} // namespace pellacorda
