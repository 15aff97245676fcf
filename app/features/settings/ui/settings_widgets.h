#pragma once

#include "core/theme/theme_data.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace pellacorda {

class ToggleSwitch;

// Small pieces the settings screens are built from.

// A line icon of `size` pixels in `color`.
QLabel *iconLabel(const QString &icon, const QColor &color, QWidget *parent, int size = 22);
// A text in a role of the type scale; `wrapped` breaks it over lines where it has no room.
QLabel *textLabel(const QString &text, TextRole role, QWidget *parent, bool wrapped = false);
// A switch whose tooltip names what it switches.
ToggleSwitch *toggleSwitch(const QString &objectName, const QString &tooltip, QWidget *parent);

} // namespace pellacorda
