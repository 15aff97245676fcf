#pragma once

#include <QString>

#include <initializer_list>

namespace pellacorda::EscPos {

// Receipt text is text whose characters are the printer's bytes: the host converts the whole
// text to code page 850, so a command byte travels as the character of the same number.
inline QString command(std::initializer_list<char16_t> bytes)
{
    QString text;
    for (char16_t byte : bytes)
        text.append(QChar(byte));
    return text;
}

inline constexpr char16_t esc = 0x1B;
inline constexpr char16_t gs = 0x1D;
inline const QString lineFeed = QStringLiteral("\n");

inline QString align(bool center)
{
    return command({esc, u'a', center ? char16_t(1) : char16_t(0)});
}
inline QString emphasis(bool bold)
{
    return command({esc, u'E', bold ? char16_t(1) : char16_t(0)});
}
inline QString fontB(bool on)
{
    return command({esc, u'M', on ? char16_t(1) : char16_t(0)});
}
// Double width and height, or normal size.
inline QString doubleSize(bool on)
{
    return command({gs, u'!', on ? char16_t(0x11) : char16_t(0)});
}
inline QString lineSpacing(char16_t dots)
{
    return command({esc, u'3', dots});
}
inline QString normalPrintMode()
{
    return command({esc, u'!', 0});
}

// Line spacing in dots: normal lines, double-size lines in font B and in the taller font A.
inline constexpr char16_t normalLineSpacing = 26;
inline constexpr char16_t titleLineSpacing = 40;
inline constexpr char16_t doubleSizeLineSpacing = 52;

// Deletes every control character but the line feed, so that no text from outside reaches the
// printer as a command; "•", which code page 850 lacks, becomes "-".
QString printableText(const QString &text);

} // namespace pellacorda::EscPos
