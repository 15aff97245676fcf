/*
 * Builds the complete ThemeData for the light and the dark look. `commonTheme` loads the fonts,
 * fills in the type scale and sets what does not depend on the mode; `lightTheme` and `darkTheme`
 * start from its result and add their own colours, paddings and button styles. `forMode` only
 * chooses between the two. The colours at the top are constants shared by both themes, so changing
 * one can reach further than a single look: `ink` is the light theme's text and also the dark
 * theme's surface.
 */
#include "core/theme/app_theme.h"

#include "core/theme/brand_colors.h"
#include "core/theme/theme_fonts.h"

namespace pellacorda {
namespace {

const QColor white = QColor(0xFF, 0xFF, 0xFF);
const QColor &brandBlue = BrandColors::primaryBlue;
const QColor &secondaryBlue = BrandColors::secondaryBlue;
const QColor &dangerRed = BrandColors::dangerRed;
// `fromRgba` reads the value as 0xAARRGGBB, so the leading FF means fully opaque. Here the rest
// gives red 16, green 26, blue 63.
const QColor ink = QColor::fromRgba(0xFF101A3F);
const QColor mutedInk = QColor::fromRgba(0xFF3D4766);
const QColor line = QColor::fromRgba(0xFFE2E2E2);
const QColor lightPage = QColor::fromRgba(0xFFF2F5FA);
const QColor paper = QColor::fromRgba(0xFFF7F9F9); // the dark theme's text
const QColor darkContainer = QColor::fromRgba(0xFF1A2754);
const QColor darkLine = QColor::fromRgba(0xFF283153);
const QColor darkPage = QColor::fromRgba(0xFF0A1130);
const QColor darkMuted = QColor::fromRgba(0xFFB9C5EA);
const QColor darkHint = QColor::fromRgba(0xFF8FA2DA);
const QColor darkAppBar = QColor::fromRgba(0xFF071D5A);

// Kept as plain ints because `Role::weight` and `ThemeFonts::font` are given the weight as a
// number.
constexpr int normal = QFont::Normal;
constexpr int medium = QFont::Medium;
constexpr int semiBold = QFont::DemiBold;
constexpr int bold = QFont::Bold;

// The face comes from `ThemeFonts::baseFamily()`, not from this function's name. Both themes call
// it only after `commonTheme` has loaded the fonts.
QFont poppins(int pixelSize, int weight, qreal letterSpacing = 0)
{
    return ThemeFonts::font({ThemeFonts::baseFamily()}, pixelSize, weight, letterSpacing);
}

// The toolkit's type scale (sizes and letter spacing) in the families and weights of the brand.
std::array<TextStyle, textRoleCount> textTheme(const QColor &main, const QColor &muted)
{
    const QStringList display = ThemeFonts::displayFamilies();
    const QStringList base = {ThemeFonts::baseFamily()};
    struct Role
    {
        TextRole role;
        // A reference, not a copy: `display` and `base` must outlive the `roles` table, which they
        // do as locals declared before it.
        const QStringList &families;
        int size;
        int weight;
        qreal letterSpacing;
        bool muted;
    };
    // The order of the rows is free, since each one names its role. The last column picks the
    // muted colour, which only `labelSmall` and `bodySmall` take.
    const Role roles[] = {
        {TextRole::displayLarge, display, 57, bold, -0.25, false},
        {TextRole::displayMedium, display, 45, bold, 0, false},
        {TextRole::displaySmall, display, 36, bold, 0, false},
        {TextRole::headlineLarge, display, 32, bold, 0, false},
        {TextRole::headlineMedium, display, 28, bold, 0, false},
        {TextRole::headlineSmall, display, 24, semiBold, 0, false},
        {TextRole::titleLarge, display, 22, semiBold, 0, false},
        {TextRole::titleMedium, display, 16, semiBold, 0.15, false},
        {TextRole::titleSmall, base, 14, semiBold, 0.1, false},
        {TextRole::labelLarge, base, 14, semiBold, 0.1, false},
        {TextRole::labelMedium, base, 12, medium, 0.5, false},
        {TextRole::labelSmall, base, 11, normal, 0.5, true},
        {TextRole::bodyLarge, base, 16, normal, 0.5, false},
        {TextRole::bodyMedium, base, 14, normal, 0.25, false},
        {TextRole::bodySmall, base, 12, normal, 0.4, true},
    };
    std::array<TextStyle, textRoleCount> styles;
    for (const Role &role : roles) {
        // The enumerator's value is the index, so `ThemeData::styleSheet` can find a style by its
        // role's number. For example, `bodySmall` lands in its own slot as 12 pixels, normal
        // weight, 0.4 spacing, in the muted colour. A role without a row would keep a default
        // style.
        styles[size_t(role.role)] = {
            ThemeFonts::font(role.families, role.size, role.weight, role.letterSpacing),
            role.muted ? muted : main};
    }
    return styles;
}

// What both themes share; each theme then sets its own colours and sizes.
ThemeData commonTheme(const QColor &main, const QColor &muted)
{
    // Comes before `textTheme` and the app bar title, because both build fonts from the shipped
    // families.
    ThemeFonts::load();
    ThemeData theme;
    theme.textMain = main;
    theme.textMuted = muted;
    theme.textStyles = textTheme(main, muted);
    // White suits both themes here because each one's primary is a blue: `brandBlue` in the light
    // theme, `secondaryBlue` in the dark one.
    theme.colors.onPrimary = white;
    theme.colors.onSecondary = white;
    theme.colors.onError = white;
    theme.colors.secondary = secondaryBlue;
    theme.colors.error = dangerRed;
    theme.buttonRadius = 4;
    theme.input.radius = 4;
    theme.input.borderWidth = 1;
    theme.input.focusedBorder = secondaryBlue;
    // One more than `borderWidth`. The style sheet takes the difference out of the padding on
    // focus, so the input padding must stay larger than that difference.
    theme.input.focusedBorderWidth = 2;
    theme.input.errorBorder = dangerRed;
    theme.input.errorBorderWidth = 1;
    theme.input.focusedErrorBorderWidth = 2;
    theme.card.radius = 8;
    theme.card.borderWidth = 1;
    theme.appBar.title = {ThemeFonts::font(ThemeFonts::displayFamilies(), 18, semiBold, 0.5),
                          white};
    theme.scrollbar.thickness = 6;
    // An upper limit: the style sheet uses no more than half the thickness, so with a thickness of
    // 6 the thumb gets a radius of 3.
    theme.scrollbar.radius = 4;
    theme.divider.space = 1;
    theme.divider.thickness = 1;
    theme.dataTable.dividerThickness = 1;
    theme.dialog.radius = 8;
    return theme;
}

} // namespace

ThemeData AppTheme::lightTheme()
{
    // Must come first, since it returns a whole theme; the lines below only add to it.
    ThemeData theme = commonTheme(ink, mutedInk);
    theme.dark = false;
    theme.colors.primary = brandBlue;
    theme.colors.primaryContainer = QColor::fromRgba(0xFFEAF3FD);
    theme.colors.onPrimaryContainer = brandBlue;
    theme.colors.surface = white;
    theme.colors.onSurface = ink;
    theme.colors.outline = line;
    theme.pageBackground = lightPage;
    theme.scrollbar.thumb = QColor::fromRgba(0x80586180); // at 50 % opacity
    theme.appBar.background = brandBlue;
    theme.card.background = white;
    theme.input.fill = white;
    theme.input.padding = {14, 10};
    theme.input.label = {poppins(13, semiBold), ink};
    theme.input.hint = {poppins(13, normal), mutedInk};
    theme.filledButton = {brandBlue, white, 0, {16, 10}, poppins(13, semiBold)};
    // A copy of the filled style, so any change to the line above also changes the raised button.
    // The dark theme gives its raised button larger values instead.
    theme.raisedButton = theme.filledButton;
    // The transparent background makes the hover and pressed states a faint tint of the blue. The
    // 1.5 border rounds to 2 when the focus padding is worked out, so focus takes nothing from
    // this button's padding.
    theme.outlinedButton = {Qt::transparent, brandBlue, 1.5, {16, 10}, poppins(13, semiBold)};
    theme.segmentedButton = {brandBlue, white, white, ink};
    theme.chip = {white, brandBlue, {poppins(12, normal), ink}, white, false, 4};
    theme.dataTable.cell = {poppins(13, normal), ink};
    theme.dataTable.headingRow = lightPage;
    theme.dataTable.heading = {poppins(13, bold), ink};
    theme.divider.color = line;
    theme.dialog.background = white;
    theme.dialog.elevation = 6;
    return theme;
}

ThemeData AppTheme::darkTheme()
{
    // The light theme's roles turn round: pale `paper` is the text, and `ink` becomes the surface,
    // the card, the field and the dialog.
    ThemeData theme = commonTheme(paper, darkMuted);
    theme.dark = true;
    theme.colors.primary = secondaryBlue;
    theme.colors.primaryContainer = darkContainer;
    theme.colors.onPrimaryContainer = secondaryBlue;
    theme.colors.surface = ink;
    theme.colors.onSurface = paper;
    theme.colors.outline = darkLine;
    theme.pageBackground = darkPage;
    theme.scrollbar.thumb = QColor::fromRgba(0x808FA2DA); // at 50 % opacity
    theme.appBar.background = darkAppBar;
    theme.card.background = ink;
    theme.input.fill = ink;
    theme.input.padding = {16, 12};
    theme.input.label = {poppins(14, semiBold), paper};
    theme.input.hint = {poppins(14, normal), darkHint};
    theme.filledButton = {secondaryBlue, white, 0, {16, 10}, poppins(13, semiBold)};
    theme.raisedButton = {secondaryBlue, white, 0, {20, 12}, poppins(14, semiBold)};
    theme.outlinedButton = {Qt::transparent, secondaryBlue, 2, {18, 12}, poppins(14, semiBold)};
    theme.segmentedButton = {secondaryBlue, white, ink, paper};
    // As a pill, the chip gets its radius from its height; the 4 at the end applies only when the
    // pill flag is off, as in the light theme.
    theme.chip = {ink, secondaryBlue, {poppins(13, normal), paper}, white, true, 4};
    theme.dataTable.cell = {poppins(13, normal), paper};
    theme.dataTable.headingRow = darkContainer;
    theme.dataTable.heading = {poppins(13, bold), paper};
    theme.divider.color = darkLine;
    theme.dialog.background = ink;
    theme.dialog.elevation = 8;
    return theme;
}

ThemeData AppTheme::forMode(ThemeMode mode, bool systemIsDark)
{
    // `systemIsDark` counts only in the system mode: an explicit light mode on a dark desktop
    // still gives the light theme.
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
    return dark ? darkTheme() : lightTheme();
}

} // namespace pellacorda
