#pragma once

#include "core/formatters/text_input_formatter.h"

namespace pellacorda {

// Money fields that fill from the right, as on a cash register: the typed digits are cents, so
// typing 1, 2, 3 shows 0,01, 0,12, 1,23. The caret stays at the end.
class CurrencyInputFormatter : public TextInputFormatter
{
public:
    // Digits beyond this many (leading zeros aside) are refused: a double holds whole cents
    // exactly only up to about 15 digits.
    static constexpr int maximumDigits = 15;

    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

    // The amount of a money text: "1.234,56", "1234,56" and "1234.56" all read 1234.56, while a
    // lone dot is a decimal point ("1.234" reads 1.234). Blank or unreadable text reads 0.
    static double parse(const QString &text);

    // The Brazilian money text of `amount` rounded to cents, to pre-fill a money field.
    static QString format(double amount);
};

} // namespace pellacorda
