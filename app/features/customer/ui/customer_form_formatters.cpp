#include "features/customer/ui/customer_form_formatters.h"

#include <QTextBoundaryFinder>

namespace pellacorda {

TextEditValue CepInputFormatter::formatEditUpdate(const TextEditValue &,
                                                  const TextEditValue &newValue) const
{
    QString digits;
    for (const QChar c : newValue.text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 8)
            digits.append(c);
    }
    if (digits.size() > 5)
        digits.insert(5, QLatin1Char('-'));
    return TextEditValue::withCaret(digits, int(digits.size()));
}

int visibleLength(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

TextEditValue LengthLimitFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                     const TextEditValue &newValue) const
{
    const int length = visibleLength(newValue.text);
    if (length > m_maximum && length > visibleLength(oldValue.text))
        return oldValue;
    return newValue;
}

TextEditValue CnpjDigitsInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                         const TextEditValue &newValue) const
{
    for (const QChar c : newValue.text) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-'))
            return oldValue;
    }
    return m_mask.formatEditUpdate(oldValue, newValue);
}

} // namespace pellacorda
