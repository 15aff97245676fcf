#pragma once

#include <QStringList>

namespace pellacorda {

// Breaks receipt and report text into lines of at most `width` code points, at the last space that
// fits, else hard at the width. White space and control characters become single spaces; no line
// begins with a space; a blank text gives no lines. A width below 1 is an ArgumentError.
QStringList wrapReceiptText(const QString &text, int width);

} // namespace pellacorda
