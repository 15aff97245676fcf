/*
 * Checks that receipt text is cleaned and then split into lines of at most the given number of
 * code points. The first test runs a table of texts and widths and compares the full list of
 * lines; the second checks that a width of zero or less is refused with an error.
 */
#include "core/formatters/receipt_text_wrap.h"

#include "core/domain/errors.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ReceiptTextWrapTest, BreaksAtTheLastSpaceThatFitsElseHard)
{
    struct Row
    {
        const char *name;
        QString text;
        int width;
        QStringList lines;
    };
    // The break is sought inside the first `width` characters only. "ab cd efg" at width 5 looks
    // at "ab cd", finds the space after "ab" and breaks there, though "cd" would just fit. Without
    // a space the cut falls at the width, and a space left at the start of the rest is dropped.
    // The literal with \x01 is in two pieces because "c" and "d" are hex digits and would join the
    // escape.
    const Row rows[] = {
        {"the last two words share a line",
         QStringLiteral("abc de fgh"),
         6,
         {QStringLiteral("abc"), QStringLiteral("de fgh")}},
        {"one word a line",
         QStringLiteral("abc de fgh"),
         3,
         {QStringLiteral("abc"), QStringLiteral("de"), QStringLiteral("fgh")}},
        {"a long word is cut hard",
         QStringLiteral("abcdefghij"),
         4,
         {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"a word ending at the width still moves down when an earlier space exists",
         QStringLiteral("ab cd efg"),
         5,
         {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("efg")}},
        {"a text that fits stays whole", QStringLiteral("abc de"), 6, {QStringLiteral("abc de")}},
        {"white space runs, tabs and line breaks become one space",
         QStringLiteral("  Coca   Cola\t2L\r\nGelada  "),
         10,
         {QStringLiteral("Coca Cola"), QStringLiteral("2L Gelada")}},
        {"a control character becomes a space",
         QStringLiteral("ab\x01"
                        "cd"),
         3,
         {QStringLiteral("ab"), QStringLiteral("cd")}},
        {"code points outside the basic plane count once",
         QStringLiteral("😀😀😀 ok"),
         3,
         {QStringLiteral("😀😀😀"), QStringLiteral("ok")}},
        {"a lone half of an emoji does not keep control characters in the line",
         QStringLiteral("ab\x1B") + QChar(0xD83D) + QStringLiteral("\ncd"),
         3,
         {QStringLiteral("ab"), QString(QChar::ReplacementCharacter), QStringLiteral("cd")}},
        {"accented letters count once",
         QStringLiteral("pão açúcar"),
         6,
         {QStringLiteral("pão"), QStringLiteral("açúcar")}},
        {"blank text gives no lines", QStringLiteral(" \t\n "), 10, {}},
        {"width one", QStringLiteral("a b"), 1, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wrapReceiptText(row.text, row.width), row.lines);
    }
}

TEST(ReceiptTextWrapTest, RefusesAWidthBelowOne)
{
    for (const int width : {0, -3}) {
        // A plain EXPECT_THROW would not let the test look at the message, which has to mention
        // the width.
        try {
            wrapReceiptText(QStringLiteral("abc"), width);
            // FAIL returns from the whole test, so once a width is accepted the later ones are not
            // tried.
            FAIL() << "width " << width << " was accepted";
        } catch (const ArgumentError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("width")));
        }
    }
}

} // namespace
} // namespace pellacorda
