/*
 * Encodes styled receipt lines into ESC/POS text and checks it at two levels. The first test reads
 * the result back through printedLines, which gives each printed line as its style marks, a bar
 * and its text, so wrapping and character replacement show. The second compares the exact control
 * bytes around each line.
 */
#include "features/printer/domain/styled_receipt_esc_pos.h"

#include "support/esc_pos_lines.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::printedLines;

// The same 46 characters break by size: double size keeps 19 but not 20, double size in font B
// keeps 25 but not 27, and plain text keeps 38 but not 40. Each wrapped piece repeats the marks of
// its line.
TEST(StyledReceiptEscPosTest, WrapsEachLineAtTheWidthOfItsSize)
{
    const QString words = QStringLiteral("X-BURGUER DUPLO COM BACON E QUEIJO PRATO EXTRA");
    const StyledReceiptDocument document({
        {.text = words, .bold = true, .center = true, .doubleSize = true, .fontB = true},
        {.text = words, .doubleSize = true},
        {.text = words + QStringLiteral(" — SEM CEBOLA • BEM PASSADO")},
        {.text = QStringLiteral("   ")},
        {.text = QStringLiteral("Mesa\t7\x1B\x40")},
    });
    EXPECT_EQ(printedLines(StyledReceiptEscPos::encode(document)),
              (QStringList{"CB2F|X-BURGUER DUPLO COM BACON", "CB2F|E QUEIJO PRATO EXTRA",
                           "--2-|X-BURGUER DUPLO COM", "--2-|BACON E QUEIJO", "--2-|PRATO EXTRA",
                           "----|X-BURGUER DUPLO COM BACON E QUEIJO",
                           "----|PRATO EXTRA - SEM CEBOLA - BEM PASSADO", "----|", "----|Mesa7@"}));
}

TEST(StyledReceiptEscPosTest, SetsTheLineSpacingOfDoubleSizeLinesAndResetsAfterEach)
{
    const QChar nul(0);
    // Letters that are also hex digits, such as E, a and 3, are written as escapes here, because a
    // hex escape in C++ takes in every hex digit that follows it. For the same reason "A\n" below
    // is a literal of its own.
    const QString reset =
        QStringLiteral("\x1B!%1\x1D!%1\x1BM%1\x1B\x45%1\x1B\x61%1\x1B\x33\x1A").arg(nul);
    const StyledReceiptDocument document(
        {{.text = QStringLiteral("A"), .doubleSize = true},
         {.text = QStringLiteral("B"), .doubleSize = true, .fontB = true},
         {.text = QString()}});
    const QString expected =
        reset +
        QStringLiteral("\x1B\x61%1\x1B\x45%1\x1D!\x11\x1B\x33\x34"
                       "A\n")
            .arg(nul) +
        reset + QStringLiteral("\x1B\x61%1\x1B\x45%1\x1BM\x01\x1D!\x11\x1B\x33(B\n").arg(nul) +
        reset + QStringLiteral("\x1B\x61%1\x1B\x45%1\x1D!%1\n").arg(nul) + reset;
    EXPECT_EQ(StyledReceiptEscPos::encode(document).toUtf8().toHex(' '),
              expected.toUtf8().toHex(' '));
}

} // namespace
} // namespace pellacorda
