#pragma once

#include <QStringList>

namespace pellacorda {

// Breaks receipt and report text into lines of at most `width` code points, at the last space that
// fits, else hard at the width. White space and control characters become single spaces; no line
// begins with a space; a blank text gives no lines. A width below 1 is an ArgumentError.
QStringList wrapReceiptText(const QString &text, int width);

// A stored text (a name, a note) as a receipt may print it: each run of control characters becomes
// one space, so no field can add a line or reach a printer as a command; then trimmed.
QString receiptField(const QString &text);

} // namespace pellacorda
