/*
 * Builds one anchored pattern at construction and tests the whole proposed text against it, so an
 * edit is taken unchanged or refused.
 */
#include "core/formatters/decimal_input_formatter.h"

#include "core/domain/errors.h"

namespace pellacorda {

DecimalInputFormatter::DecimalInputFormatter(int decimalPlaces, bool allowNegative)
{
    if (decimalPlaces < 0)
        throw ArgumentError(QStringLiteral("decimalPlaces não pode ser negativo."));
    QString pattern = allowNegative ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*");
    // With 2 places "12," and "12.34" match but "12,345" doesn't; with 0 places the separator
    // itself is refused.
    if (decimalPlaces > 0)
        pattern += QStringLiteral("([.,][0-9]{0,%1})?").arg(decimalPlaces);
    m_accepted.setPattern(QRegularExpression::anchoredPattern(pattern));
}

TextEditValue DecimalInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                      const TextEditValue &newValue) const
{
    return m_accepted.match(newValue.text).hasMatch() ? newValue : oldValue;
}

} // namespace pellacorda
