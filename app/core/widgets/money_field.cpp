#include "core/widgets/money_field.h"

#include "core/formatters/currency_input_formatter.h"
#include "core/widgets/input_formatter_validator.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>

#include <memory>

namespace pellacorda {

MoneyField::MoneyField(QWidget *parent)
    : QLineEdit(parent), m_prefix(new QLabel(QStringLiteral("R$"), this))
{
    InputFormatterValidator::attach(this, std::make_unique<CurrencyInputFormatter>());
    setPlaceholderText(QStringLiteral("0,00"));
    setInputMethodHints(Qt::ImhDigitsOnly);
    m_prefix->setObjectName(QStringLiteral("money_prefix"));
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    placePrefix();
}

double MoneyField::amount() const
{
    return CurrencyInputFormatter::parse(text());
}

void MoneyField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placePrefix();
}

void MoneyField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        placePrefix();
}

void MoneyField::placePrefix()
{
    m_prefix->setFont(font());
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("R$ "));
    setTextMargins(width, 0, 0, 0);
    // Where the style starts the text, before the margin made room for the prefix.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    m_prefix->setGeometry(contents.left(), contents.top(), width, contents.height());
}

} // namespace pellacorda
