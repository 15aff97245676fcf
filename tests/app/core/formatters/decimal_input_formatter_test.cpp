/*
 * Shows that DecimalInputFormatter judges an edit as a whole: the new value passes unchanged, or
 * the old one comes back with its caret. Nothing is reformatted or trimmed to fit.
 */
#include "core/formatters/decimal_input_formatter.h"

#include "core/domain/errors.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(DecimalInputFormatterTest, AcceptsNumbersOnTheWayAndRefusesTheRest)
{
    struct Row
    {
        const char *name;
        int decimalPlaces;
        bool allowNegative;
        QString text;
        bool accepted;
    };
    // Unfinished input such as a lone minus, 12, or ,5 must pass, or the user could never type on
    // to a full number. With zero decimal places the separator itself is refused, because no digit
    // could follow it.
    const Row rows[] = {
        {"three decimals after a comma", 3, true, QStringLiteral("12,345"), true},
        {"a negative with a dot", 3, true, QStringLiteral("-0.5"), true},
        {"four decimals", 3, true, QStringLiteral("1,2345"), false},
        {"empty", 3, true, QString(), true},
        {"a lone minus", 3, true, QStringLiteral("-"), true},
        {"a separator before any decimal", 3, true, QStringLiteral("12,"), true},
        {"decimals without integer digits", 3, true, QStringLiteral(",5"), true},
        {"two separators", 3, true, QStringLiteral("1.2,3"), false},
        {"two minus signs", 3, true, QStringLiteral("--1"), false},
        {"a minus after digits", 3, true, QStringLiteral("1-"), false},
        {"a letter", 3, true, QStringLiteral("1a"), false},
        {"a blank", 3, true, QStringLiteral("1 2"), false},
        {"no decimals allowed", 0, false, QStringLiteral("12,3"), false},
        {"no separator allowed", 0, false, QStringLiteral("12."), false},
        {"whole number", 0, false, QStringLiteral("123"), true},
        {"no minus allowed", 2, false, QStringLiteral("-1"), false},
    };
    // No row uses the text 1, so a returned old value cannot be mistaken for an accepted new one.
    const TextEditValue oldValue = TextEditValue::withCaret(QStringLiteral("1"), 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DecimalInputFormatter formatter(row.decimalPlaces, row.allowNegative);
        const TextEditValue newValue = TextEditValue::withCaret(row.text, row.text.size());
        EXPECT_EQ(formatter.formatEditUpdate(oldValue, newValue),
                  row.accepted ? newValue : oldValue);
    }
}

TEST(DecimalInputFormatterTest, RefusesNegativeDecimalPlaces)
{
    // The error comes from the constructor, before there is any edit to judge.
    EXPECT_THROW(DecimalInputFormatter(-1, false), ArgumentError);
}

} // namespace
} // namespace pellacorda
