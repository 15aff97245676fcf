/*
 * Upper-cases the whole text on each edit and refuses nothing.
 */
#include "core/formatters/upper_case_text_input_formatter.h"

namespace pellacorda {

TextEditValue UpperCaseTextInputFormatter::formatEditUpdate(const TextEditValue & /*oldValue*/,
                                                            const TextEditValue &newValue) const
{
    const QString upper = newValue.text.toUpper();
    if (upper == newValue.text)
        return newValue;
    const auto mapped = [&newValue](int offset) {
        if (offset < 0)
            return offset;
        // Upper-cases just the part before the offset to measure its new length: in "aß" a caret
        // at 2 moves to 3 in "ASS".
        return static_cast<int>(newValue.text.left(offset).toUpper().size());
    };
    return {upper, mapped(newValue.selectionBase), mapped(newValue.selectionExtent)};
}

} // namespace pellacorda
