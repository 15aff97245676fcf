#pragma once

#include <QString>

namespace pellacorda {

// The form in which every customer search compares texts: lower case, accents folded, only "a" to
// "z" and "0" to "9" kept. So "mar" finds "Márcia", "sao jose" finds "São José" and a formatted
// CPF finds its stored digits.
QString customerSearchKey(const QString &text);

} // namespace pellacorda
