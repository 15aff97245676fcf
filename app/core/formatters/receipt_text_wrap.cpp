#include "core/formatters/receipt_text_wrap.h"

#include "core/domain/errors.h"
#include "core/utils/unicode_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <string>

namespace pellacorda {

QStringList wrapReceiptText(const QString &text, int width)
{
    if (width < 1)
        throw ArgumentError(QStringLiteral("width deve ser pelo menos 1."));

    static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression controlCharacter(QStringLiteral("[\\x{0}-\\x{1F}\\x{7F}]"));
    QString flat = withoutLoneSurrogates(text);
    flat.replace(whiteSpaceRun, QStringLiteral(" "));
    flat.replace(controlCharacter, QStringLiteral(" "));

    // Code points, so a character outside the basic plane counts once and is never split.
    const std::u32string rest = flat.trimmed().toStdU32String();
    const auto columns = static_cast<std::size_t>(width);
    QStringList lines;
    std::size_t start = 0;
    while (start < rest.size()) {
        const std::size_t remaining = rest.size() - start;
        std::size_t length = std::min(columns, remaining);
        if (remaining > columns) {
            // Only the first `columns` code points are searched: a word ending exactly at the
            // width still moves down when the line has an earlier space.
            for (std::size_t i = columns - 1; i > 0; --i) {
                if (rest[start + i] == U' ') {
                    length = i;
                    break;
                }
            }
        }
        lines.append(QString::fromStdU32String(rest.substr(start, length)));
        start += length;
        while (start < rest.size() && rest[start] == U' ')
            ++start;
    }
    return lines;
}

QString receiptField(const QString &text)
{
    static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{1F}\\x{7F}]+"));
    return QString(text).replace(controls, QStringLiteral(" ")).trimmed();
}

} // namespace pellacorda
