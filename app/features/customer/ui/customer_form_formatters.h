#pragma once

#include "core/formatters/length_limit_formatter.h"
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

} // namespace pellacorda
