/*
 * Checks the masking, validation and normalizing of phone numbers, first for Brazilian numbers and
 * then for a field that also takes foreign ones. Formatting works on incomplete input, whereas
 * validity needs a complete number. The international functions take a flag for Brazil and hand
 * back the Brazilian mask only when it is set and the text has no leading plus sign.
 */
#include "core/formatters/brazilian_phone.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(BrazilianPhoneTest, FormatBuildsTheMaskAsDigitsArrive)
{
    struct Row
    {
        const char *name;
        QString text;
        QString formatted;
    };
    // Up to ten digits, the dash follows the fourth digit after the area code; the eleventh moves
    // it one place to the right. So 1134567890 gives 3456-7890 and 11987654321 gives 98765-4321. A
    // twelfth digit is kept at the end, not cut off.
    const Row rows[] = {
        {"nothing", QString(), QString()},
        {"one digit opens the bracket", QStringLiteral("1"), QStringLiteral("(1")},
        {"two digits close it", QStringLiteral("11"), QStringLiteral("(11)")},
        {"a third digit follows a space", QStringLiteral("119"), QStringLiteral("(11) 9")},
        {"six digits, no dash yet", QStringLiteral("113456"), QStringLiteral("(11) 3456")},
        {"seven digits bring the dash", QStringLiteral("1134567"), QStringLiteral("(11) 3456-7")},
        {"landline", QStringLiteral("1134567890"), QStringLiteral("(11) 3456-7890")},
        {"mobile", QStringLiteral("11987654321"), QStringLiteral("(11) 98765-4321")},
        {"extra digits stay after the dash", QStringLiteral("119876543210"),
         QStringLiteral("(11) 98765-43210")},
        {"an already masked number", QStringLiteral("(11) 98765-4321"),
         QStringLiteral("(11) 98765-4321")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianPhone::format(row.text), row.formatted);
    }
}

TEST(BrazilianPhoneTest, ValidAndNormalized)
{
    struct Row
    {
        const char *name;
        QString text;
        bool valid;
        QString normalized;
    };
    // A valid number has ten or eleven digits, and the country code is not taken off. The row with
    // a letter shows why validity must look at the raw text: normalizing 11 9876a4321 leaves
    // 1198764321, ten digits that would pass by themselves.
    const Row rows[] = {
        {"masked mobile", QStringLiteral("(11) 98765-4321"), true, QStringLiteral("11987654321")},
        {"bare landline", QStringLiteral("1134567890"), true, QStringLiteral("1134567890")},
        {"with plus sign and country code", QStringLiteral("+55 11 98765-4321"), false,
         QStringLiteral("5511987654321")},
        {"nine digits", QStringLiteral("113456789"), false, QStringLiteral("113456789")},
        {"twelve digits", QStringLiteral("119876543210"), false, QStringLiteral("119876543210")},
        {"a letter", QStringLiteral("11 9876a4321"), false, QStringLiteral("1198764321")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianPhone::isValid(row.text), row.valid);
        EXPECT_EQ(BrazilianPhone::normalize(row.text), row.normalized);
    }
}

TEST(InternationalPhoneTest, ValidNormalizedAndFormatted)
{
    struct Row
    {
        const char *name;
        QString text;
        // Chooses the Brazilian rules, but a leading plus sign overrides it: +5511987654321 is
        // valid here although its thirteen digits are too many for a Brazilian number.
        bool brazil;
        bool valid;
        QString normalized;
        QString formatted;
    };
    // Abroad, seven digits are the least accepted, and sixteen are too many. The plus sign
    // survives normalizing only at the start, so 55+11987654321 loses it and is invalid. Foreign
    // numbers keep their own layout when formatted, with outer blanks trimmed, since no single
    // mask would fit them.
    const Row rows[] = {
        {"plus sign and 13 digits", QStringLiteral("+55 (11) 98765-4321"), false, true,
         QStringLiteral("+5511987654321"), QStringLiteral("+55 (11) 98765-4321")},
        {"plus sign in the middle", QStringLiteral("55+11987654321"), false, false,
         QStringLiteral("5511987654321"), QStringLiteral("55+11987654321")},
        {"six digits abroad", QStringLiteral("123456"), false, false, QStringLiteral("123456"),
         QStringLiteral("123456")},
        {"seven digits abroad", QStringLiteral(" 1234567 "), false, true, QStringLiteral("1234567"),
         QStringLiteral("1234567")},
        {"sixteen digits after a plus sign", QStringLiteral("+1234567890123456"), false, false,
         QStringLiteral("+1234567890123456"), QStringLiteral("+1234567890123456")},
        {"a Brazilian mobile", QStringLiteral("11987654321"), true, true,
         QStringLiteral("11987654321"), QStringLiteral("(11) 98765-4321")},
        {"seven digits in Brazil", QStringLiteral("1234567"), true, false,
         QStringLiteral("1234567"), QStringLiteral("(12) 3456-7")},
        {"a Brazilian number written with its country code", QStringLiteral("+5511987654321"), true,
         true, QStringLiteral("+5511987654321"), QStringLiteral("+5511987654321")},
        {"blank", QStringLiteral("  "), true, false, QString(), QString()},
        {"a letter", QStringLiteral("+55 11 9876a4321"), false, false,
         QStringLiteral("+551198764321"), QStringLiteral("+55 11 9876a4321")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InternationalPhone::isValid(row.text, row.brazil), row.valid);
        EXPECT_EQ(InternationalPhone::normalize(row.text, row.brazil), row.normalized);
        EXPECT_EQ(InternationalPhone::format(row.text, row.brazil), row.formatted);
    }
}

} // namespace
} // namespace pellacorda
