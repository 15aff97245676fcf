#pragma once

#include "core/formatters/text_input_formatter.h"

#include <QValidator>

#include <memory>

class QLineEdit;

namespace pellacorda {

// Runs an input formatter on every change of a line edit's text: the field shows the formatted
// text and caret, and an edit the formatter refuses is undone. The validator remembers the
// field's previous text and selection, which a QValidator is not told.
class InputFormatterValidator : public QValidator
{
    Q_OBJECT
public:
    // Installs the formatter on `field`; the validator belongs to the field.
    static InputFormatterValidator *attach(QLineEdit *field,
                                           std::unique_ptr<TextInputFormatter> formatter);

    State validate(QString &input, int &pos) const override;

private:
    InputFormatterValidator(QLineEdit *field, std::unique_ptr<TextInputFormatter> formatter);
    void rememberField();

    QLineEdit *m_field;
    std::unique_ptr<TextInputFormatter> m_formatter;
    // The field's value before the edit being validated.
    mutable TextEditValue m_previous;
};

} // namespace pellacorda
