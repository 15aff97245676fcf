#pragma once

#include <QString>

namespace pellacorda {

// Brazilian phone numbers: stored as digits, shown (DD) XXXX-XXXX or (DD) XXXXX-XXXX.
class BrazilianPhone
{
public:
    BrazilianPhone() = delete;

    static QString normalize(const QString &text);
    // The display form, built progressively so it also serves while the user types.
    static QString format(const QString &text);
    // Only digits, brackets, white space and "-", with 10 or 11 digits.
    static bool isValid(const QString &text);
};

// Phones of any country. `brazil` is set when the number belongs to a Brazilian party; such a
// number without a leading "+" follows the Brazilian rules.
class InternationalPhone
{
public:
    InternationalPhone() = delete;

    static bool isValid(const QString &text, bool brazil);
    // "+" and the digits when written with a leading "+", else the digits.
    static QString normalize(const QString &text, bool brazil);
    static QString format(const QString &text, bool brazil);
};

} // namespace pellacorda
