/*
 * Replays single edits on masked CPF, CNPJ and phone fields and checks both the resulting text and
 * the selection. A formatter receives the value before the edit and the raw value after it, strips
 * the mask, applies the limits of its kind and builds the mask anew. The caret is carried over by
 * the characters before it, not by its offset, because the mask may grow or shrink around it.
 */
#include "core/formatters/masked_input_formatter.h"

#include <gtest/gtest.h>

#include <memory>

namespace pellacorda {
namespace {

TextEditValue caret(const char *text, int offset)
{
    return TextEditValue::withCaret(QString::fromUtf8(text), offset);
}

// Documents and phones share one table, so the formatter is held through its base
// TextInputFormatter.
struct Row
{
    const char *name;
    std::shared_ptr<const TextInputFormatter> formatter;
    TextEditValue oldValue;
    TextEditValue newValue;
    TextEditValue result;
};

TEST(MaskedInputFormatterTest, MasksTypedCharactersAndKeepsTheCaretBesideThem)
{
    const auto cpf = std::make_shared<BrazilianDocumentInputFormatter>(false);
    const auto cnpj = std::make_shared<BrazilianDocumentInputFormatter>(true);
    // Without an argument the kind follows the text: a letter or a twelfth digit switches from the
    // CPF mask to the CNPJ mask.
    const auto either = std::make_shared<BrazilianDocumentInputFormatter>();
    const auto phone = std::make_shared<BrazilianPhoneInputFormatter>();
    // When an edit removes only a mask character, the digits are unchanged and the mask would
    // simply return, so the neighbouring digit goes instead. From 123.4, backspace on the dot
    // moves the caret from 4 to 3 and drops the 3, giving 124; delete leaves the caret at 3 and
    // drops the 4. Typing 9 after 123 in 123.456 puts four digits before the caret, which is
    // offset 5 in 123.945.6. A pasted 55 is cut from 551133334444, but stays in 55998765432, where
    // eleven digits already make a full number with area code 55.
    const Row rows[] = {
        {"CPF: the first digit", cpf, caret("", 0), caret("1", 1), caret("1", 1)},
        {"CPF: a fourth digit brings the dot", cpf, caret("123", 3), caret("1234", 4),
         caret("123.4", 5)},
        {"CPF: a twelfth digit is dropped", cpf, caret("123.456.789-01", 14),
         caret("123.456.789-012", 15), caret("123.456.789-01", 14)},
        {"CPF: letters are dropped", cpf, caret("12", 2), caret("12a", 3), caret("12", 2)},
        {"CPF: typing in the middle", cpf, caret("123.456", 3), caret("1239.456", 4),
         caret("123.945.6", 5)},
        {"CPF: pasting a masked number", cpf, caret("", 0), caret("123.456.789-09", 14),
         caret("123.456.789-09", 14)},
        {"CPF: backspace on a digit", cpf, caret("123.4", 5), caret("123.", 4), caret("123", 3)},
        {"CPF: backspace on the dot removes the digit before it", cpf, caret("123.4", 4),
         caret("1234", 3), caret("124", 2)},
        {"CPF: delete on the dot removes the digit after it", cpf, caret("123.4", 3),
         caret("1234", 3), caret("123", 3)},
        {"CPF: a selection is mapped as well",
         cpf,
         caret("", 0),
         {QStringLiteral("12345"), 0, 5},
         {QStringLiteral("123.45"), 0, 6}},
        {"CPF: no selection maps to the end",
         cpf,
         caret("", 0),
         {QStringLiteral("1234"), -1, -1},
         {QStringLiteral("123.4"), 5, 5}},
        {"CNPJ: backspace after the first dot removes the second character", cnpj, caret("12.3", 3),
         caret("123", 2), caret("13", 1)},
        {"CNPJ: letters are upper-cased", cnpj, caret("12", 2), caret("12abc", 5),
         caret("12.ABC", 6)},
        {"CNPJ: a letter as the 13th character is refused", cnpj, caret("12.ABC.345/01DE", 15),
         caret("12.ABC.345/01DEX", 16), caret("12.ABC.345/01DE", 15)},
        {"CNPJ: a digit as the 13th character", cnpj, caret("12.ABC.345/01DE", 15),
         caret("12.ABC.345/01DE3", 16), caret("12.ABC.345/01DE-3", 17)},
        {"either: a twelfth digit turns the CPF into a CNPJ", either, caret("123.456.789-01", 14),
         caret("123.456.789-012", 15), caret("12.345.678/9012", 15)},
        {"either: a letter makes it a CNPJ", either, caret("123", 3), caret("123A", 4),
         caret("12.3A", 5)},
        {"phone: the last digit of a mobile", phone, caret("(11) 98765-432", 14),
         caret("(11) 98765-4321", 15), caret("(11) 98765-4321", 15)},
        {"phone: a twelfth digit is dropped", phone, caret("(11) 98765-4321", 15),
         caret("(11) 98765-43210", 16), caret("(11) 98765-4321", 15)},
        {"phone: backspace on the space after the area code", phone, caret("(11) 9", 5),
         caret("(11)9", 4), caret("(19)", 2)},
        {"phone: typing over a selection",
         phone,
         {QStringLiteral("(11) 9876"), 0, 9},
         caret("2", 1),
         caret("(2", 2)},
        {"phone: pasted with +55 keeps the person's number", phone, caret("", 0),
         caret(" +55 11 98765-4321", 18), caret("(11) 98765-4321", 15)},
        {"phone: pasted with 55 and a landline", phone, caret("", 0), caret("551133334444", 12),
         caret("(11) 3333-4444", 14)},
        {"phone: 55 as the area code stays", phone, caret("", 0), caret("55998765432", 11),
         caret("(55) 99876-5432", 15)},
        {"phone: another country code keeps the first digits", phone, caret("", 0),
         caret("+1 555 000 0000", 15), caret("(15) 55000-0000", 15)},
        {"phone: backspace on the opening bracket removes nothing", phone, caret("(1", 1),
         caret("1", 0), caret("(1", 0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The comparison covers the selection as well as the text, so a correct mask with a
        // misplaced caret still fails.
        EXPECT_EQ(row.formatter->formatEditUpdate(row.oldValue, row.newValue), row.result);
    }
}

} // namespace
} // namespace pellacorda
