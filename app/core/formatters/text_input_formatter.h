#pragma once

#include <QString>

namespace pellacorda {

// A text field's value as an input formatter sees it: the text and the selection, given by the
// offset where it was started (base) and the offset of the caret (extent). An offset of -1 means
// no selection; equal offsets are a plain caret.
struct TextEditValue
{
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;

    static TextEditValue withCaret(QString text, int caret)
    {
        return {std::move(text), caret, caret};
    }
    bool isCollapsed() const { return selectionBase == selectionExtent; }
    bool operator==(const TextEditValue &) const = default;
};

// Shapes what the user types: given the field's value before an edit and the value the edit
// proposes, gives the value the field keeps. Handing back `oldValue` refuses the keystroke.
class TextInputFormatter
{
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                           const TextEditValue &newValue) const = 0;
};

} // namespace pellacorda
