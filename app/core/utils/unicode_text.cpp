/*
 * Handles UTF-16 text without breaking surrogate pairs, whether mending, cutting or counting it.
 * printableExcerpt chains the helpers: it mends the text, replaces control characters, trims, then
 * cuts.
 */
#include "core/utils/unicode_text.h"

#include <QRegularExpression>

namespace pellacorda {

QString withoutLoneSurrogates(const QString &text)
{
    QString mended;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        // A valid pair is skipped as a whole; otherwise its low half would be examined next and
        // taken for a lone one.
        const bool paired =
            unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
        if (paired) {
            ++i;
            continue;
        }
        if (!unit.isSurrogate())
            continue;
        // The copy is made at the first lone half, so text without one is returned as it came. One
        // unit replaces one unit, which keeps i valid in both strings.
        if (mended.isNull())
            mended = text;
        mended[i] = QChar::ReplacementCharacter;
    }
    return mended.isNull() ? text : mended;
}

QString leftWithoutSplitting(const QString &text, qsizetype length)
{
    if (length <= 0)
        return {};
    if (length >= text.size())
        return text;
    // With "a" followed by one pair, a length of 2 falls inside the pair and gives "a".
    const bool splitsPair =
        text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate();
    return text.left(splitsPair ? length - 1 : length);
}

qsizetype codePointCount(const QString &text)
{
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            // The count starts from UTF-16 units, so "a" plus one pair goes from 3 to 2.
            --count;
            ++i;
        }
    }
    return count;
}

QString printableExcerpt(QString text, qsizetype length)
{
    static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]+"));
    text = withoutLoneSurrogates(text);
    text.replace(controls, QStringLiteral(" "));
    // Trimming comes before the cut so that leading blanks use up none of the length.
    return leftWithoutSplitting(text.trimmed(), length);
}

} // namespace pellacorda
