/*
 * Drives real QLineEdit widgets through simulated keys and pastes, with a text formatter attached
 * as the field's validator. Each table row pairs a formatter with an edit and states the text and
 * caret that must result, because a mask that inserts separators can easily get the text right and
 * leave the caret in the wrong place. The remaining tests cover text set from code, which bypasses
 * the formatter, and the signals that one keystroke emits.
 */
#include "core/widgets/input_formatter_validator.h"

#include "core/formatters/currency_input_formatter.h"
#include "core/formatters/decimal_input_formatter.h"
#include "core/formatters/masked_input_formatter.h"
#include "core/formatters/upper_case_text_input_formatter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

// The position counts characters of the text as shown, separators included.
void backspaceAt(QLineEdit &field, int position)
{
    field.setCursorPosition(position);
    QTest::keyClick(&field, Qt::Key_Backspace);
}

TEST(InputFormatterValidatorTest, TypingIntoALineEditShowsTheMaskedText)
{
    struct Row
    {
        const char *name;
        // A factory and not an instance, since attach takes ownership and each row needs a
        // formatter of its own.
        std::function<std::unique_ptr<TextInputFormatter>()> formatter;
        std::function<void(QLineEdit &)> edit;
        QString text;
        int caret;
    };
    // Carets are offsets into the masked text. In the first row 11 digits and three separators
    // make 14, the end of the field.
    const Row rows[] = {
        {"CPF: twelve digits typed, eleven kept",
         [] { return std::make_unique<BrazilianDocumentInputFormatter>(false); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "123456789012"); },
         QStringLiteral("123.456.789-01"), 14},
        {"CNPJ: letters upper-cased in place",
         [] { return std::make_unique<BrazilianDocumentInputFormatter>(true); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "12abc34501de35"); },
         QStringLiteral("12.ABC.345/01DE-35"), 18},
        {"CNPJ: a letter as the 13th character is refused",
         [] { return std::make_unique<BrazilianDocumentInputFormatter>(true); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "12abc34501deX"); },
         QStringLiteral("12.ABC.345/01DE"), 15},
        {"CNPJ: backspace after the first dot removes the second character",
         [] { return std::make_unique<BrazilianDocumentInputFormatter>(true); },
         [](QLineEdit &field) {
             // The keys show 12.3, and position 3 is just after the dot. Removing the dot alone
             // would let the mask put it back, so the 2 goes instead: 13, with the caret after the
             // 1.
             QTest::keyClicks(&field, "123");
             backspaceAt(field, 3);
         },
         QStringLiteral("13"), 1},
        {"CPF: delete before the dot removes the digit after it",
         [] { return std::make_unique<BrazilianDocumentInputFormatter>(false); },
         [](QLineEdit &field) {
             // The field shows 123.45 with the caret before the dot. Delete skips the dot and
             // takes the 4, leaving 123.5 and the caret at 3.
             QTest::keyClicks(&field, "12345");
             field.setCursorPosition(3);
             QTest::keyClick(&field, Qt::Key_Delete);
         },
         QStringLiteral("123.5"), 3},
        {"phone: a mobile number", [] { return std::make_unique<BrazilianPhoneInputFormatter>(); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "11987654321"); },
         QStringLiteral("(11) 98765-4321"), 15},
        {"phone: typing in the middle keeps the caret beside the new digit",
         [] { return std::make_unique<BrazilianPhoneInputFormatter>(); },
         [](QLineEdit &field) {
             // Ten digits show as (11) 3456-7890, and position 5 is just before the 3. The
             // eleventh digit moves the hyphen one place on, yet the caret must stay beside the 9,
             // at 6.
             QTest::keyClicks(&field, "1134567890");
             field.setCursorPosition(5);
             QTest::keyClicks(&field, "9");
         },
         QStringLiteral("(11) 93456-7890"), 6},
        {"money: digits fill from the right",
         [] { return std::make_unique<CurrencyInputFormatter>(); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "12345"); }, QStringLiteral("123,45"), 6},
        {"money: backspace in the middle still shifts from the right",
         [] { return std::make_unique<CurrencyInputFormatter>(); },
         [](QLineEdit &field) {
             // Backspace at 1 takes the 1 from 123,45. The remaining 2345 is laid out again as
             // 23,45, and the caret goes to the end, not back to where the edit was.
             QTest::keyClicks(&field, "12345");
             backspaceAt(field, 1);
         },
         QStringLiteral("23,45"), 5},
        {"money: pasting over the whole text",
         [] { return std::make_unique<CurrencyInputFormatter>(); },
         [](QLineEdit &field) {
             // The field holds 0,99 before the paste. Of the pasted text the digits 123456 count,
             // and the last two become the cents.
             QTest::keyClicks(&field, "99");
             field.selectAll();
             field.insert(QStringLiteral("R$ 1.234,56"));
         },
         QStringLiteral("1.234,56"), 8},
        {"money: pasting text without digits empties the field",
         [] { return std::make_unique<CurrencyInputFormatter>(); },
         [](QLineEdit &field) {
             // No digits gives an empty field, not 0,00.
             QTest::keyClicks(&field, "99");
             field.selectAll();
             field.insert(QStringLiteral("abc"));
         },
         QString(), 0},
        {"decimal: a fourth decimal is refused",
         [] { return std::make_unique<DecimalInputFormatter>(3, true); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "-12,3456"); }, QStringLiteral("-12,345"),
         7},
        {"decimal: a refused keystroke over a selection keeps the selection's text",
         [] { return std::make_unique<DecimalInputFormatter>(2, false); },
         [](QLineEdit &field) {
             // The x would replace the selected 12. Refusing it must restore those characters too,
             // with the caret at the selection's end.
             QTest::keyClicks(&field, "12,5");
             field.setSelection(0, 2);
             QTest::keyClicks(&field, "x");
         },
         QStringLiteral("12,5"), 2},
        {"upper case: a code typed in lower case",
         [] { return std::make_unique<UpperCaseTextInputFormatter>(); },
         [](QLineEdit &field) { QTest::keyClicks(&field, "abc-1"); }, QStringLiteral("ABC-1"), 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new field for each row, so that no text, caret or validator carries over.
        QLineEdit field;
        InputFormatterValidator::attach(&field, row.formatter());
        row.edit(field);
        EXPECT_EQ(field.text(), row.text);
        EXPECT_EQ(field.cursorPosition(), row.caret);
    }
}

TEST(InputFormatterValidatorTest, TextSetByTheProgramIsTakenAsItIs)
{
    QLineEdit field;
    InputFormatterValidator::attach(&field, std::make_unique<DecimalInputFormatter>(2, false));
    // Five decimals exceed the formatter's limit of two, but setText keeps them and the field
    // still counts as acceptable.
    field.setText(QStringLiteral("1,23456"));
    EXPECT_EQ(field.text(), QStringLiteral("1,23456"));
    EXPECT_TRUE(field.hasAcceptableInput());
    // The next keystroke is judged against the text that was set.
    QTest::keyClicks(&field, "7");
    // The 7 would make a sixth decimal, so it is refused, and the refusal must not trim the text
    // already there.
    EXPECT_EQ(field.text(), QStringLiteral("1,23456"));
    field.clear();
    QTest::keyClicks(&field, "4,5");
    EXPECT_EQ(field.text(), QStringLiteral("4,5"));
}

TEST(InputFormatterValidatorTest, ReportsTheFormattedTextAsEditedOnce)
{
    QLineEdit field;
    InputFormatterValidator::attach(&field, std::make_unique<CurrencyInputFormatter>());
    // The spies start after attach and see just the keystroke. Showing 7 first and masking it in a
    // second step would emit textChanged twice, so a count of one proves a single change.
    QSignalSpy edited(&field, &QLineEdit::textEdited);
    QSignalSpy changed(&field, &QLineEdit::textChanged);
    QTest::keyClicks(&field, "7");
    // Stops the test before at(0) could read from an empty list.
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("0,07"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("0,07"));
}

} // namespace
} // namespace pellacorda
