#pragma once

#include "core/formatters/text_input_formatter.h"

#include <QRegularExpression>

namespace pellacorda {

// Quantity and rate fields: digits with at most `decimalPlaces` decimals after one "." or ",",
// and a leading "-" when `allowNegative` is set. Anything else is refused. Texts on the way to a
// number ("", "-", "12,") are accepted.
class DecimalInputFormatter : public TextInputFormatter
{
public:
    // A negative `decimalPlaces` is an ArgumentError.
    DecimalInputFormatter(int decimalPlaces, bool allowNegative);

    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

private:
    QRegularExpression m_accepted;
};

} // namespace pellacorda
