#pragma once

#include "core/theme/theme_data.h"

#include <QFont>

class QAbstractButton;
class QWidget;

namespace pellacorda {

// The kinds of button the themes style. A plain push button is a filled one.
enum class ButtonKind { filled, raised, outlined, segmented, chip };

// Surfaces and labels the themes style beyond the type scale. An error text keeps its label's type
// role and takes the theme's error colour.
enum class ThemeRole { card, appBar, appBarTitle, fieldLabel, errorText };

// Each of these marks a widget for the application's style sheet and restyles it at once; the
// look then follows every theme change. Segmented buttons and chips become checkable.
void setButtonKind(QAbstractButton *button, ButtonKind kind);
void setThemeRole(QWidget *widget, ThemeRole role);
void setTextRole(QWidget *label, TextRole role);
// Shows an input field with the error border, or without it again.
void setFieldError(QWidget *field, bool error);
// The font `factor` times as large, whether its size is given in points or, as the themes give
// it, in pixels.
QFont scaledFont(QFont font, qreal factor);

} // namespace pellacorda
