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

// Refuses an edit that makes the text longer than `maximum` characters as the user sees them. A
// longer stored text can still be shortened (QLineEdit's own limit would cut it when it is shown).
class LengthLimitFormatter : public TextInputFormatter
{
public:
    explicit LengthLimitFormatter(int maximum) : m_maximum(maximum) {}
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    int m_maximum;
};

// The company document field: the CNPJ mask over digits only.
class CnpjDigitsInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    BrazilianDocumentInputFormatter m_mask{true};
};

// The number of characters as the user sees them (a letter with its combining accent is one).
int visibleLength(const QString &text);

} // namespace pellacorda
