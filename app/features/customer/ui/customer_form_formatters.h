#pragma once

#include "core/formatters/masked_input_formatter.h"
#include "core/formatters/text_input_formatter.h"

namespace pellacorda {

// The postal-code field: digits only, at most 8, a "-" after the fifth once there are more than
// five, the caret at the end.
class CepInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;
};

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

// Drops every character that `allowed` refuses, so a pasted text keeps what fits the field; the
// selection stays beside the same kept characters.
class AllowedCharactersFormatter : public TextInputFormatter
{
public:
    explicit AllowedCharactersFormatter(bool (*allowed)(QChar)) : m_allowed(allowed) {}
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    bool (*m_allowed)(QChar);
};

bool isAsciiDigit(QChar c);

// The company document field: digits, ".", "/" and "-" are kept, then the CNPJ mask is laid over
// the digits.
class CnpjDigitsInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    AllowedCharactersFormatter m_typedCharacters{[](QChar c) {
        return isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('/') ||
               c == QLatin1Char('-');
    }};
    BrazilianDocumentInputFormatter m_mask{true};
};

// The number of characters as the user sees them (a letter with its combining accent is one).
int visibleLength(const QString &text);
// The first `count` characters of `text` as the user sees them.
QString leftVisible(const QString &text, int count);

} // namespace pellacorda
