/*
 * Tests a money field that treats its digits as a count of cents, along with the functions that
 * turn its text into a number and back. An edit is reduced to its digits, regrouped with dots and
 * a comma, and shown with the caret at the end. Parsing is separate and takes looser text, with
 * 0.0 as its answer to anything unreadable.
 */
#include "core/formatters/currency_input_formatter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(CurrencyInputFormatterTest, TypedDigitsFillFromTheRight)
{
    const CurrencyInputFormatter formatter;
    TextEditValue value;
    const QStringList shown = {QStringLiteral("0,01"), QStringLiteral("0,12"),
                               QStringLiteral("1,23"), QStringLiteral("12,34"),
                               QStringLiteral("123,45")};
    // The new digit is appended to the text shown last, as a user would type it. In the third
    // round 0,12 becomes 0,123, whose digits 0123 are 123 cents, shown as 1,23.
    for (int digit = 1; digit <= 5; ++digit) {
        const QString typed = value.text + QString::number(digit);
        value = formatter.formatEditUpdate(value, TextEditValue::withCaret(typed, typed.size()));
        EXPECT_EQ(value, TextEditValue::withCaret(shown[digit - 1], shown[digit - 1].size()));
    }
}

TEST(CurrencyInputFormatterTest, EditsKeepTheDigitsAndPutTheCaretAtTheEnd)
{
    struct Row
    {
        const char *name;
        TextEditValue oldValue;
        // The text and caret after the raw edit, before the formatter has run.
        TextEditValue newValue;
        TextEditValue result;
    };
    // Deleting the 5 of 123,45 leaves 1234 cents, hence 12,34. Deleting only the comma leaves the
    // digits as they were, so the comma comes back. Fifteen digits are the limit: one more returns
    // the old value whole, where cutting the text would have changed the amount.
    const Row rows[] = {
        {"pasting a money text with its symbol",
         {},
         TextEditValue::withCaret("R$ 1.234,56", 11),
         TextEditValue::withCaret("1.234,56", 8)},
        {"pasting text without digits over everything empties the field",
         {QStringLiteral("1,00"), 0, 4},
         TextEditValue::withCaret("abc", 3),
         TextEditValue::withCaret(QString(), 0)},
        {"deleting the last digit shifts right", TextEditValue::withCaret("123,45", 6),
         TextEditValue::withCaret("123,4", 5), TextEditValue::withCaret("12,34", 5)},
        {"deleting the comma keeps the digits", TextEditValue::withCaret("1,23", 2),
         TextEditValue::withCaret("123", 1), TextEditValue::withCaret("1,23", 4)},
        {"typing in the middle moves the caret to the end", TextEditValue::withCaret("1,23", 1),
         TextEditValue::withCaret("19,23", 2), TextEditValue::withCaret("19,23", 5)},
        {"a thousands group appears", TextEditValue::withCaret("123,45", 6),
         TextEditValue::withCaret("123,456", 7), TextEditValue::withCaret("1.234,56", 8)},
        {"leading zeros fall away",
         {},
         TextEditValue::withCaret("0001", 4),
         TextEditValue::withCaret("0,01", 4)},
        {"deleting everything", TextEditValue::withCaret("0,01", 4),
         TextEditValue::withCaret("", 0), TextEditValue::withCaret("", 0)},
        {"fifteen digits are taken", TextEditValue::withCaret("", 0),
         TextEditValue::withCaret("123456789012345", 15),
         TextEditValue::withCaret("1.234.567.890.123,45", 20)},
        {"a sixteenth digit is refused", TextEditValue::withCaret("1.234.567.890.123,45", 20),
         TextEditValue::withCaret("1.234.567.890.123,456", 21),
         TextEditValue::withCaret("1.234.567.890.123,45", 20)},
    };
    const CurrencyInputFormatter formatter;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatter.formatEditUpdate(row.oldValue, row.newValue), row.result);
    }
}

TEST(CurrencyInputFormatterTest, ParseReadsBrazilianAndPlainNumbers)
{
    struct Row
    {
        const char *name;
        QString text;
        double amount;
    };
    // When a comma is present it is the decimal separator and dots group thousands; without one, a
    // dot is the decimal point. So 1.234,56 is 1234.56, but 1.234 is little more than one. A
    // caller cannot tell unreadable text from a real zero, as both give 0.0.
    const Row rows[] = {
        {"Brazilian with thousands", QStringLiteral("1.234,56"), 1234.56},
        {"Brazilian without thousands", QStringLiteral("1234,56"), 1234.56},
        {"plain decimal point", QStringLiteral("1234.56"), 1234.56},
        {"a lone dot is a decimal point", QStringLiteral("1.234"), 1.234},
        {"blanks around", QStringLiteral("  12,5 "), 12.5},
        {"negative", QStringLiteral("-5,50"), -5.5},
        {"letters only", QStringLiteral("abc"), 0.0},
        {"two commas and no dot", QStringLiteral("1,2,3"), 0.0},
        {"blank", QStringLiteral("   "), 0.0},
        {"empty", QString(), 0.0},
        {"a currency symbol", QStringLiteral("R$ 10,00"), 0.0},
        {"not a number", QStringLiteral("NaN"), 0.0},
        {"infinity", QStringLiteral("Infinity"), 0.0},
        {"an exponent", QStringLiteral("1e3"), 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The comparison is exact, so the result must be the very double that the literal stands
        // for.
        EXPECT_EQ(CurrencyInputFormatter::parse(row.text), row.amount);
    }
}

TEST(CurrencyInputFormatterTest, FormatPrefillsMoneyFields)
{
    EXPECT_EQ(CurrencyInputFormatter::format(-300), QStringLiteral("-300,00"));
    EXPECT_EQ(CurrencyInputFormatter::format(1234.5), QStringLiteral("1.234,50"));
    // 0.125 is exact in binary and thus a true tie: it rounds away from zero to 0,13, where
    // rounding half to even would give 0,12.
    EXPECT_EQ(CurrencyInputFormatter::format(0.125), QStringLiteral("0,13"));
}

} // namespace
} // namespace pellacorda
