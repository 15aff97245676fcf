#pragma once

#include <QString>

namespace pellacorda {

// Turns a plain-text receipt, laid out with spaces, into ESC/POS text: the block above the first
// rule line centred and bold with the first line as a large title, the known headings bold and the
// closing phrases centred. Only layout commands are added; the host frames the job.
class ThermalEscPos
{
public:
    ThermalEscPos() = delete;

    // Columns of a roll's normal font.
    static int columns(int paperWidthMm) { return paperWidthMm == 58 ? 32 : 40; }

    // Any width but 58 and 80 raises an ArgumentError naming `paperWidthMm`.
    static QString prepare(const QString &text, int paperWidthMm);
};

} // namespace pellacorda
