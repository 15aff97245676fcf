/*
 * Cleans what is typed or pasted into the postal-code and CNPJ fields. Each formatter rebuilds the
 * text from the new value, and the CNPJ one chains two steps: refused characters go first, then
 * the mask is applied to what is left.
 */
#include "features/customer/ui/customer_form_formatters.h"

#include <algorithm>

namespace pellacorda {

TextEditValue CepInputFormatter::formatEditUpdate(const TextEditValue &,
                                                  const TextEditValue &newValue) const
{
    QString digits;
    for (const QChar c : newValue.text) {
        if (isAsciiDigit(c) && digits.size() < 8)
            digits.append(c);
    }
    // "01310" stays bare and "013101" becomes "01310-1"; with a dash already at five digits,
    // deleting it would put it straight back.
    if (digits.size() > 5)
        digits.insert(5, QLatin1Char('-'));
    return TextEditValue::withCaret(digits, int(digits.size()));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

TextEditValue AllowedCharactersFormatter::formatEditUpdate(const TextEditValue &,
                                                           const TextEditValue &newValue) const
{
    QString kept;
    // For "1a2" with the caret at 3 and only digits allowed, the kept text is "12" and the caret
    // 2; a negative position stays -1.
    int base = newValue.selectionBase < 0 ? -1 : 0;
    int extent = newValue.selectionExtent < 0 ? -1 : 0;
    for (int i = 0; i < newValue.text.size(); ++i) {
        if (!m_allowed(newValue.text[i]))
            continue;
        kept.append(newValue.text[i]);
        if (i < newValue.selectionBase)
            ++base;
        if (i < newValue.selectionExtent)
            ++extent;
    }
    return {kept, base, extent};
}

TextEditValue CnpjDigitsInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                         const TextEditValue &newValue) const
{
    return m_mask.formatEditUpdate(oldValue,
                                   m_typedCharacters.formatEditUpdate(oldValue, newValue));
}

} // namespace pellacorda
