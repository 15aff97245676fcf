#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

// The two Brazilian taxpayer numbers: the CPF of a person (11 digits, shown 000.000.000-00) and the
// CNPJ of a company (14 characters, the first 12 letters or digits, shown 00.000.000/0000-00).
// `cnpj` arguments: true for a CNPJ, false for a CPF, none for either (decided by the text).
class BrazilianDocument
{
public:
    BrazilianDocument() = delete;

    // The stored form: upper case, without ".", "/", "-" or white space.
    static QString normalize(const QString &text);

    // The display form, built group by group so it also serves while the user types. A text
    // with other characters than letters and digits comes back unchanged.
    static QString format(const QString &text, std::optional<bool> cnpj = std::nullopt);

    static bool isValidCnpj(const QString &text);

    // A CPF counts when it is 11 digits; its check digits are not computed.
    static bool isValidDocument(const QString &text);

    // The Portuguese reason why the value is refused, or none when it is acceptable.
    static std::optional<QString> validationMessage(const QString &text,
                                                    std::optional<bool> cnpj = std::nullopt,
                                                    bool required = false);
};

} // namespace pellacorda
