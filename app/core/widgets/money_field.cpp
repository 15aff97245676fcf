/*
 * Makes a prefixed text field into a money input: CurrencyInputFormatter is attached as its
 * validator to shape the typing, and also parses the text back into a number in amount().
 */
#include "core/widgets/money_field.h"

#include "core/formatters/currency_input_formatter.h"
#include "core/widgets/input_formatter_validator.h"

#include <memory>

namespace pellacorda {

MoneyField::MoneyField(QWidget *parent) : PrefixedLineEdit(QStringLiteral("R$ "), parent)
{
    InputFormatterValidator::attach(this, std::make_unique<CurrencyInputFormatter>());
    setPlaceholderText(QStringLiteral("0,00"));
    setInputMethodHints(Qt::ImhDigitsOnly);
}

double MoneyField::amount() const
{
    return CurrencyInputFormatter::parse(text());
}

} // namespace pellacorda
