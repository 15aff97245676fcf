#pragma once

#include <QString>

class QLabel;

namespace pellacorda {

// The hidden line under a form field that shows its message in the theme's error colour,
// wrapped when long.
QLabel *fieldErrorLine(const QString &objectName);

} // namespace pellacorda
