#pragma once

#include "core/formatters/text_input_formatter.h"

#include <functional>
#include <optional>

namespace pellacorda {

// Phone and document fields: only the mask's own characters (digits, or digits and letters) are
// kept, the display mask is laid over them, and the caret stays beside the same typed character.
// Deleting one of the mask's separators deletes the typed character next to it instead.
class MaskedInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;

protected:
    struct Mask
    {
        bool digitsOnly;
        int maximumLength;
        std::function<QString(const QString &)> format;
        // A CNPJ ends in two check digits, so a letter there is refused.
        bool document;
    };
    explicit MaskedInputFormatter(Mask mask);

private:
    bool isAllowed(QChar c) const;
    QString clean(const QString &text) const;
    int positionAfterAllowed(const QString &formatted, int count) const;

    Mask m_mask;
};

// (DD) XXXX-XXXX or (DD) XXXXX-XXXX, at most 11 digits. A number pasted with Brazil's country
// code ("+55 11 98765-4321", "5511987654321") loses the code before the mask is laid.
class BrazilianPhoneInputFormatter : public MaskedInputFormatter
{
public:
    BrazilianPhoneInputFormatter();

    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;
};

// CPF (`cnpj` false: 11 digits), CNPJ (`cnpj` true: 14 letters and digits) or either (none).
class BrazilianDocumentInputFormatter : public MaskedInputFormatter
{
public:
    explicit BrazilianDocumentInputFormatter(std::optional<bool> cnpj = std::nullopt);
};

} // namespace pellacorda
