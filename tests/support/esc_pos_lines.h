#pragma once

// Reads ESC/POS text back as printed lines, each with the style the printer was in when its line
// feed came, so a test states a receipt's look as one readable table.

#include <QString>
#include <QStringList>

namespace pellacorda::fixtures {

// One line as "<flags>|<text>": C centred, B bold, 2 double size, F font B ("-" where off).
inline QStringList printedLines(const QString &escPos)
{
    bool center = false, bold = false, doubleSize = false, fontB = false;
    QStringList lines;
    QString text;
    for (qsizetype i = 0; i < escPos.size(); ++i) {
        const QChar c = escPos.at(i);
        if ((c == QChar(0x1B) || c == QChar(0x1D)) && i + 2 < escPos.size()) {
            const QChar command = escPos.at(i + 1);
            const bool on = escPos.at(i + 2).unicode() != 0;
            if (c == QChar(0x1B) && command == QLatin1Char('a'))
                center = on;
            else if (c == QChar(0x1B) && command == QLatin1Char('E'))
                bold = on;
            else if (c == QChar(0x1B) && command == QLatin1Char('M'))
                fontB = on;
            else if (c == QChar(0x1D) && command == QLatin1Char('!'))
                doubleSize = on;
            i += 2;
        } else if (c == QLatin1Char('\n')) {
            lines.append(QString(center ? "C" : "-") + (bold ? "B" : "-") +
                         (doubleSize ? "2" : "-") + (fontB ? "F" : "-") + "|" + text);
            text.clear();
        } else {
            text.append(c);
        }
    }
    return lines;
}

} // namespace pellacorda::fixtures
