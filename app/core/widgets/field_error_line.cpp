#include "core/widgets/field_error_line.h"

#include "core/theme/theme_roles.h"

#include <QLabel>

namespace pellacorda {

// The label has no parent yet: the caller must put it in a layout or otherwise own it.
QLabel *fieldErrorLine(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextRole(label, TextRole::bodySmall);
    setThemeRole(label, ThemeRole::errorText);
    label->hide();
    return label;
}

} // namespace pellacorda
