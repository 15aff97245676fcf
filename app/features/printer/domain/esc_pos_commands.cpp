/*
 * Works on a copy in two steps, swapping bullets and then deleting control characters; the pattern
 * skips 0x0A so line feeds survive.
 */
#include "features/printer/domain/esc_pos_commands.h"

#include <QRegularExpression>

namespace pellacorda::EscPos {

QString printableText(const QString &text)
{
    static const QRegularExpression control(QStringLiteral("[\\x{0}-\\x{9}\\x{B}-\\x{1F}\\x{7F}]"));
    QString printable = text;
    printable.replace(QChar(0x2022), QLatin1Char('-'));
    printable.remove(control);
    return printable;
}

} // namespace pellacorda::EscPos
