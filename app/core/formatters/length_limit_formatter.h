#pragma once

#include "core/formatters/text_input_formatter.h"

namespace pellacorda {

// Keeps a text within `maximum` characters as the user sees them: an edit that makes it longer
// keeps its first `maximum` characters, so a long paste is cut rather than lost. Typing into a
// field that is already full is refused, as it would only push the end of the text out; a longer
// stored text can still be shortened (QLineEdit's own limit would cut it when it is shown).
class LengthLimitFormatter : public TextInputFormatter
{
public:
    explicit LengthLimitFormatter(int maximum) : m_maximum(maximum) {}
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    int m_maximum;
};

// The number of characters as the user sees them (a letter with its combining accent is one).
int visibleLength(const QString &text);
// The first `count` characters of `text` as the user sees them.
QString leftVisible(const QString &text, int count);

} // namespace pellacorda
