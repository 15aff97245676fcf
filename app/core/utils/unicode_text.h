#pragma once

#include <QString>

namespace pellacorda {

// The text with each half of a surrogate pair that stands alone replaced by U+FFFD. Qt's regular
// expressions match nothing in a text that holds such a half, so texts are mended before they
// are searched.
QString withoutLoneSurrogates(const QString &text);

// At most `length` UTF-16 units of the text from its start, one fewer when the cut would split a
// surrogate pair.
QString leftWithoutSplitting(const QString &text, qsizetype length);

// The number of code points: a surrogate pair counts once, as a printer column does.
qsizetype codePointCount(const QString &text);

// The text as one line fit for a message: each run of control characters becomes one blank, the
// ends are trimmed and at most `length` UTF-16 units are kept, without splitting a pair.
QString printableExcerpt(QString text, qsizetype length);

} // namespace pellacorda
