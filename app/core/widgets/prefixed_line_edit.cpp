/*
 * Lays a label over the left end of a line edit and reserves a text margin of the same width, so
 * typed text starts after it. placePrefix() runs again after resizes and after style or font
 * changes.
 */
#include "core/widgets/prefixed_line_edit.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionFrame>

namespace pellacorda {

PrefixedLineEdit::PrefixedLineEdit(const QString &prefix, QWidget *parent)
    : QLineEdit(parent), m_prefix(new QLabel(prefix.trimmed(), this))
{
    m_prefix->setObjectName(QStringLiteral("field_prefix"));
    // Clicks on the prefix reach the line edit and place the cursor there.
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    placePrefix();
}

void PrefixedLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placePrefix();
}

void PrefixedLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        placePrefix();
}

void PrefixedLineEdit::placePrefix()
{
    m_prefix->setFont(font());
    // The constructor trimmed the prefix, so "R$ " is stored as "R$"; the space added here is the
    // gap before the text.
    const int width = fontMetrics().horizontalAdvance(m_prefix->text() + QLatin1Char(' '));
    setTextMargins(width, 0, 0, 0);
    // Where the style starts the text, before the margin made room for the prefix.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    m_prefix->setGeometry(contents.left(), contents.top(), width, contents.height());
}

} // namespace pellacorda
