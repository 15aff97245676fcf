#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <array>

namespace pellacorda {

// The roles of the type scale, largest first.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    labelLarge,
    labelMedium,
    labelSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
};
inline constexpr int textRoleCount = int(TextRole::bodySmall) + 1;

// The name a role has as a widget property value: "titleLarge".
QString textRoleName(TextRole role);

struct TextStyle
{
    QFont font;
    QColor color;
};

// Inner spacing of a control: `horizontal` on the left and right, `vertical` above and below.
struct Spacing
{
    int horizontal = 0;
    int vertical = 0;
};

struct ColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor error;
    QColor onError;
    QColor outline;
};

struct ButtonStyle
{
    QColor background; // transparent for the outlined button
    QColor foreground;
    qreal borderWidth = 0; // in the foreground colour
    Spacing padding;
    QFont font;
};

struct ScrollbarStyle
{
    QColor thumb;
    int thickness = 6;
    int radius = 4;
};

struct AppBarStyle
{
    QColor background;
    TextStyle title;
};

struct CardStyle
{
    QColor background;
    int radius = 8;
    int borderWidth = 1; // in the outline colour
};

struct InputStyle
{
    QColor fill;
    Spacing padding;
    TextStyle label;
    TextStyle hint;
    int radius = 4;
    int borderWidth = 1; // in the outline colour
    QColor focusedBorder;
    int focusedBorderWidth = 2;
    QColor errorBorder;
    int errorBorderWidth = 1;
    int focusedErrorBorderWidth = 2;
};

struct SegmentedButtonStyle
{
    QColor selectedBackground;
    QColor selectedForeground;
    QColor background;
    QColor foreground;
};

struct ChipStyle
{
    QColor background;
    QColor selectedBackground;
    TextStyle label;
    QColor selectedLabel;
    bool pill = false; // else corners of `radius`
    int radius = 4;
};

struct DataTableStyle
{
    TextStyle cell;
    QColor headingRow;
    TextStyle heading;
    int dividerThickness = 1;
};

struct DividerStyle
{
    QColor color;
    int space = 1;
    int thickness = 1;
};

struct DialogStyle
{
    QColor background;
    int elevation = 6;
    int radius = 8;
};

// One complete theme: colours, fonts and the look of each kind of control. The application
// applies it as a palette and a style sheet; screens that paint themselves read it directly.
struct ThemeData
{
    bool dark = false;
    ColorScheme colors;
    QColor pageBackground;
    QColor textMain;
    QColor textMuted;
    std::array<TextStyle, textRoleCount> textStyles;
    int buttonRadius = 4;
    ButtonStyle filledButton;
    ButtonStyle raisedButton;
    ButtonStyle outlinedButton;
    SegmentedButtonStyle segmentedButton;
    ChipStyle chip;
    InputStyle input;
    CardStyle card;
    AppBarStyle appBar;
    DataTableStyle dataTable;
    DividerStyle divider;
    DialogStyle dialog;
    ScrollbarStyle scrollbar;

    const TextStyle &text(TextRole role) const { return textStyles[size_t(role)]; }

    QPalette palette() const;
    // Rules for the controls, keyed on the widget properties set in theme_roles.h.
    QString styleSheet() const;
};

} // namespace pellacorda
