#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace pellacorda {

// The line icon ":/assets/icons/<name>.svg" drawn in `color`, sharp at any size.
QIcon appIcon(const QString &name, const QColor &color);
// As above, drawn in `checkedColor` on a checked button, whose own colour is then another.
QIcon appIcon(const QString &name, const QColor &color, const QColor &checkedColor);

} // namespace pellacorda
