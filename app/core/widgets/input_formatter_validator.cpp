#include "core/widgets/input_formatter_validator.h"

#include <QLineEdit>

#include <algorithm>

namespace pellacorda {

InputFormatterValidator *
InputFormatterValidator::attach(QLineEdit *field, std::unique_ptr<TextInputFormatter> formatter)
{
    auto *validator = new InputFormatterValidator(field, std::move(formatter));
    field->setValidator(validator);
    return validator;
}

InputFormatterValidator::InputFormatterValidator(QLineEdit *field,
                                                 std::unique_ptr<TextInputFormatter> formatter)
    : QValidator(field), m_field(field), m_formatter(std::move(formatter))
{
    rememberField();
    // A line edit reports its new caret and selection only after the text has been validated,
    // so what is remembered here is still the old value when the next edit arrives.
    connect(field, &QLineEdit::cursorPositionChanged, this,
            &InputFormatterValidator::rememberField);
    connect(field, &QLineEdit::selectionChanged, this, &InputFormatterValidator::rememberField);
    connect(field, &QLineEdit::textChanged, this, &InputFormatterValidator::rememberField);
}

void InputFormatterValidator::rememberField()
{
    const int caret = m_field->cursorPosition();
    int base = caret;
    if (m_field->hasSelectedText()) {
        const int start = m_field->selectionStart();
        const int end = m_field->selectionEnd();
        base = caret == start ? end : start;
    }
    m_previous = {m_field->text(), base, caret};
}

QValidator::State InputFormatterValidator::validate(QString &input, int &pos) const
{
    // The line edit also validates unchanged text (for instance when editing finishes, and once
    // more after applying a formatted text); only edits go through the formatter. Text set by the
    // program (setText, which clears the undo history) is taken as it is, already formatted.
    if (input == m_previous.text || !m_field->isUndoAvailable())
        return Acceptable;

    const TextEditValue result =
        m_formatter->formatEditUpdate(m_previous, TextEditValue::withCaret(input, pos));
    if (result == m_previous)
        return Invalid;
    input = result.text;
    pos = std::clamp(result.selectionExtent, 0, static_cast<int>(result.text.size()));
    m_previous = result;
    return Acceptable;
}

} // namespace pellacorda
