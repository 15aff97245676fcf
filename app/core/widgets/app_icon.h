#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace pellacorda {

// The line icon ":/assets/icons/<name>.svg" drawn in `color`, sharp at any size.
QIcon appIcon(const QString &name, const QColor &color);

} // namespace pellacorda
