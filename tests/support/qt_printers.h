#pragma once

// Lets test failures show Qt texts as text rather than as bytes.
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
