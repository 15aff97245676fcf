#pragma once

#include <QString>

namespace pellacorda {

// Whether the trimmed text is a backend id: a UUID in the 8-4-4-4-12 layout, either case, any
// version.
bool isValidUuid(const QString &text);

} // namespace pellacorda
