/*
 * Creates and sets up small widgets in one call; each belongs to the given parent, and the
 * returned pointer is for placing or adjusting it.
 */
#include "features/settings/ui/settings_widgets.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/toggle_switch.h"

#include <QLabel>

namespace pellacorda {

QLabel *iconLabel(const QString &icon, const QColor &color, QWidget *parent, int size)
{
    auto *label = new QLabel(parent);
    label->setPixmap(appIcon(icon, color).pixmap(size, size));
    // Fixed to the size asked of the icon, so a layout can neither stretch nor squeeze the label.
    label->setFixedSize(size, size);
    return label;
}

QLabel *textLabel(const QString &text, TextRole role, QWidget *parent, bool wrapped)
{
    auto *label = new QLabel(text, parent);
    setTextRole(label, role);
    label->setWordWrap(wrapped);
    return label;
}

ToggleSwitch *toggleSwitch(const QString &objectName, const QString &tooltip, QWidget *parent)
{
    auto *toggle = new ToggleSwitch(parent);
    toggle->setObjectName(objectName);
    toggle->setToolTip(tooltip);
    return toggle;
}

} // namespace pellacorda
