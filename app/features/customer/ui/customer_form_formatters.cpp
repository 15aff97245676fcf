#include "features/customer/ui/customer_form_formatters.h"

#include <QTextBoundaryFinder>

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
    if (digits.size() > 5)
        digits.insert(5, QLatin1Char('-'));
    return TextEditValue::withCaret(digits, int(digits.size()));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int visibleLength(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftVisible(const QString &text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        end = graphemes.toNextBoundary();
        if (end == -1)
            return text;
    }
    return text.left(end);
}

TextEditValue LengthLimitFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                     const TextEditValue &newValue) const
{
    const int length = visibleLength(newValue.text);
    const int oldLength = visibleLength(oldValue.text);
    if (length <= m_maximum || length <= oldLength)
        return newValue;
    if (oldLength >= m_maximum && oldValue.isCollapsed())
        return oldValue;
    const QString kept = leftVisible(newValue.text, m_maximum);
    const int size = int(kept.size());
    return {kept, std::min(newValue.selectionBase, size), std::min(newValue.selectionExtent, size)};
}

TextEditValue AllowedCharactersFormatter::formatEditUpdate(const TextEditValue &,
                                                           const TextEditValue &newValue) const
{
    QString kept;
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
