/*
 * Checks that typed text is turned to upper case and that the caret or selection is moved to match
 * when a letter grows.
 */
#include "core/formatters/upper_case_text_input_formatter.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(UpperCaseTextInputFormatterTest, UpperCasesAndMovesTheSelectionAlong)
{
    struct Row
    {
        const char *name;
        TextEditValue newValue;
        TextEditValue result;
    };
    // An offset moves by the growth of the text before it: in "straße" the caret goes from 6 to 7
    // because "ß" becomes "SS", but in "aß" a caret at 1 stays, as only "a" precedes it. Offsets
    // of -1 mean no selection and pass through.
    const Row rows[] = {
        {"caret at the end", TextEditValue::withCaret("abc", 3),
         TextEditValue::withCaret("ABC", 3)},
        {"a letter that grows moves the caret", TextEditValue::withCaret("straße", 6),
         TextEditValue::withCaret("STRASSE", 7)},
        {"a selection across a growing letter",
         {QStringLiteral("ßa"), 0, 2},
         {QStringLiteral("SSA"), 0, 3}},
        {"the caret before the growing letter stays", TextEditValue::withCaret("aß", 1),
         TextEditValue::withCaret("ASS", 1)},
        {"no selection stays none", {QStringLiteral("ab"), -1, -1}, {QStringLiteral("AB"), -1, -1}},
        {"upper case passes unchanged",
         {QStringLiteral("AB1"), 0, 1},
         {QStringLiteral("AB1"), 0, 1}},
    };
    const UpperCaseTextInputFormatter formatter;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The old value is left empty in every row, so the results rest on the new value alone.
        EXPECT_EQ(formatter.formatEditUpdate({}, row.newValue), row.result);
    }
}

} // namespace
} // namespace pellacorda
