/*
 * Counts and cuts text by grapheme boundaries, and uses both to hold an edit to the limit.
 */
#include "core/formatters/length_limit_formatter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace pellacorda {

int visibleLength(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftVisible(const QString &text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        end = graphemes.toNextBoundary();
        // The text has no more than the wanted characters left, so all of it is kept.
        if (end == -1)
            return text;
    }
    return text.left(end);
}

TextEditValue LengthLimitFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                     const TextEditValue &newValue) const
{
    const int length = visibleLength(newValue.text);
    const int oldLength = visibleLength(oldValue.text);
    if (length <= m_maximum || length <= oldLength)
        return newValue;
    // Only a plain caret is refused here: replacing a selection in a full field goes on to the cut
    // below.
    if (oldLength >= m_maximum && oldValue.isCollapsed())
        return oldValue;
    const QString kept = leftVisible(newValue.text, m_maximum);
    const int size = int(kept.size());
    // Selection offsets count QChars, not visible characters, so they are clamped to the cut
    // text's size rather than to the maximum.
    return {kept, std::min(newValue.selectionBase, size), std::min(newValue.selectionExtent, size)};
}

} // namespace pellacorda
