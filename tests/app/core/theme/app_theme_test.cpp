/*
 * Pins the values of the light and dark themes, so that a change to a colour, size, font or
 * spacing has to be made here as well. Most tests are tables: a row holds a name for the failure
 * message, a function that reads one value out of a ThemeData, and the value expected in each
 * theme. The themes come straight from AppTheme and are only read, so the tests share no state and
 * can run in any order. The last two tests cover the choice of theme by mode and the QPalette
 * derived from a theme.
 */
#include "core/theme/app_theme.h"

#include "core/theme/theme_fonts.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

TEST(AppThemeTest, HoldsTheBrandValuesOfBothThemes)
{
    struct Row
    {
        const char *name;
        // The generic lambdas in the table return a copy of the colour, so nothing refers back
        // into the theme after the call.
        std::function<QColor(const ThemeData &)> value;
        // QRgb is laid out as 0xAARRGGBB, so the opacity is part of the expected value.
        QRgb light;
        QRgb dark;
    };
    const QRgb white = 0xFFFFFFFF;
    // Where both columns agree, the colour must stay the same in both themes, as for the error
    // colour. An alpha of 0x80 is 128 of 255, about half opacity, and 0x00000000 is fully
    // transparent: the outlined button lets whatever lies behind it show through.
    const Row rows[] = {
        {"primary", [](auto &t) { return t.colors.primary; }, 0xFF0A2B82, 0xFF0575D7},
        {"on primary", [](auto &t) { return t.colors.onPrimary; }, white, white},
        {"on secondary", [](auto &t) { return t.colors.onSecondary; }, white, white},
        {"on error", [](auto &t) { return t.colors.onError; }, white, white},
        {"primary container", [](auto &t) { return t.colors.primaryContainer; }, 0xFFEAF3FD,
         0xFF1A2754},
        {"on primary container", [](auto &t) { return t.colors.onPrimaryContainer; }, 0xFF0A2B82,
         0xFF0575D7},
        {"secondary", [](auto &t) { return t.colors.secondary; }, 0xFF0575D7, 0xFF0575D7},
        {"surface", [](auto &t) { return t.colors.surface; }, white, 0xFF101A3F},
        {"on surface", [](auto &t) { return t.colors.onSurface; }, 0xFF101A3F, 0xFFF7F9F9},
        {"error", [](auto &t) { return t.colors.error; }, 0xFFDC3545, 0xFFDC3545},
        {"outline", [](auto &t) { return t.colors.outline; }, 0xFFE2E2E2, 0xFF283153},
        {"page background", [](auto &t) { return t.pageBackground; }, 0xFFF2F5FA, 0xFF0A1130},
        {"main text", [](auto &t) { return t.textMain; }, 0xFF101A3F, 0xFFF7F9F9},
        {"muted text", [](auto &t) { return t.textMuted; }, 0xFF3D4766, 0xFFB9C5EA},
        {"scrollbar thumb at half opacity", [](auto &t) { return t.scrollbar.thumb; }, 0x80586180,
         0x808FA2DA},
        {"app bar", [](auto &t) { return t.appBar.background; }, 0xFF0A2B82, 0xFF071D5A},
        {"app bar title", [](auto &t) { return t.appBar.title.color; }, white, white},
        {"card", [](auto &t) { return t.card.background; }, white, 0xFF101A3F},
        {"input fill", [](auto &t) { return t.input.fill; }, white, 0xFF101A3F},
        {"input label", [](auto &t) { return t.input.label.color; }, 0xFF101A3F, 0xFFF7F9F9},
        {"input hint", [](auto &t) { return t.input.hint.color; }, 0xFF3D4766, 0xFF8FA2DA},
        {"focused input border", [](auto &t) { return t.input.focusedBorder; }, 0xFF0575D7,
         0xFF0575D7},
        {"input error border", [](auto &t) { return t.input.errorBorder; }, 0xFFDC3545, 0xFFDC3545},
        {"filled button", [](auto &t) { return t.filledButton.background; }, 0xFF0A2B82,
         0xFF0575D7},
        {"filled button text", [](auto &t) { return t.filledButton.foreground; }, white, white},
        {"raised button", [](auto &t) { return t.raisedButton.background; }, 0xFF0A2B82,
         0xFF0575D7},
        {"outlined button", [](auto &t) { return t.outlinedButton.foreground; }, 0xFF0A2B82,
         0xFF0575D7},
        {"outlined button has no fill", [](auto &t) { return t.outlinedButton.background; },
         0x00000000, 0x00000000},
        {"selected segment", [](auto &t) { return t.segmentedButton.selectedBackground; },
         0xFF0A2B82, 0xFF0575D7},
        {"selected segment text", [](auto &t) { return t.segmentedButton.selectedForeground; },
         white, white},
        {"segment", [](auto &t) { return t.segmentedButton.background; }, white, 0xFF101A3F},
        {"segment text", [](auto &t) { return t.segmentedButton.foreground; }, 0xFF101A3F,
         0xFFF7F9F9},
        {"chip", [](auto &t) { return t.chip.background; }, white, 0xFF101A3F},
        {"selected chip", [](auto &t) { return t.chip.selectedBackground; }, 0xFF0A2B82,
         0xFF0575D7},
        {"chip label", [](auto &t) { return t.chip.label.color; }, 0xFF101A3F, 0xFFF7F9F9},
        {"selected chip label", [](auto &t) { return t.chip.selectedLabel; }, white, white},
        {"table cells", [](auto &t) { return t.dataTable.cell.color; }, 0xFF101A3F, 0xFFF7F9F9},
        {"table heading row", [](auto &t) { return t.dataTable.headingRow; }, 0xFFF2F5FA,
         0xFF1A2754},
        {"divider", [](auto &t) { return t.divider.color; }, 0xFFE2E2E2, 0xFF283153},
        {"dialog", [](auto &t) { return t.dialog.background; }, white, 0xFF101A3F},
    };
    const ThemeData light = AppTheme::lightTheme();
    const ThemeData dark = AppTheme::darkTheme();
    // The flag is what later tests use to choose the expected column, so it is checked on its own
    // first.
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The comparison uses rgba(), not rgb(), because rgb() drops the alpha and would accept an
        // opaque scrollbar thumb. A failure prints the actual colour as #AARRGGBB, in the same
        // order as the table.
        EXPECT_EQ(row.value(light).rgba(), row.light)
            << qPrintable(row.value(light).name(QColor::HexArgb));
        EXPECT_EQ(row.value(dark).rgba(), row.dark)
            << qPrintable(row.value(dark).name(QColor::HexArgb));
    }
}

// Works in two passes: fonts and paddings that can differ by theme come from tables, then single
// values are checked directly, first those that belong to one theme and then those that both must
// share.
TEST(AppThemeTest, HoldsTheSizesAndFontsOfEachControl)
{
    struct Font
    {
        // In pixels, not points.
        int size;
        // On the scale where 400 is normal, 600 is DemiBold and 700 is bold.
        int weight;
    };
    struct Row
    {
        const char *name;
        std::function<QFont(const ThemeData &)> font;
        Font light;
        Font dark;
    };
    // The themes differ in places: an input label is 13 pixels in the light theme and 14 in the
    // dark one, while a filled button is 13 in both.
    const Row rows[] = {
        {"input label", [](auto &t) { return t.input.label.font; }, {13, 600}, {14, 600}},
        {"input hint", [](auto &t) { return t.input.hint.font; }, {13, 400}, {14, 400}},
        {"filled button", [](auto &t) { return t.filledButton.font; }, {13, 600}, {13, 600}},
        {"raised button", [](auto &t) { return t.raisedButton.font; }, {13, 600}, {14, 600}},
        {"outlined button", [](auto &t) { return t.outlinedButton.font; }, {13, 600}, {14, 600}},
        {"chip label", [](auto &t) { return t.chip.label.font; }, {12, 400}, {13, 400}},
        {"table cells", [](auto &t) { return t.dataTable.cell.font; }, {13, 400}, {13, 400}},
        {"table heading", [](auto &t) { return t.dataTable.heading.font; }, {13, 700}, {13, 700}},
    };
    // The order matters: further down, themes[0] is read as the light theme and themes[1] as the
    // dark one.
    const ThemeData themes[] = {AppTheme::lightTheme(), AppTheme::darkTheme()};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const ThemeData &theme : themes) {
            const Font expected = theme.dark ? row.dark : row.light;
            const QFont font = row.font(theme);
            // The whole list is compared, so a fallback family added after Poppins would fail here
            // too.
            EXPECT_EQ(font.families(), QStringList{QStringLiteral("Poppins")});
            // QFont reports a pixel size of -1 when its size was set in points, so this also
            // requires the theme to set sizes in pixels.
            EXPECT_EQ(font.pixelSize(), expected.size) << (theme.dark ? "dark" : "light");
            EXPECT_EQ(int(font.weight()), expected.weight) << (theme.dark ? "dark" : "light");
        }
    }

    struct Spacings
    {
        const char *name;
        std::function<Spacing(const ThemeData &)> spacing;
        Spacing light;
        Spacing dark;
    };
    // The filled button keeps one padding in both themes; the other three grow in the dark theme,
    // the raised button from 16 by 10 to 20 by 12.
    const Spacings spacings[] = {
        {"input", [](auto &t) { return t.input.padding; }, {14, 10}, {16, 12}},
        {"filled button", [](auto &t) { return t.filledButton.padding; }, {16, 10}, {16, 10}},
        {"raised button", [](auto &t) { return t.raisedButton.padding; }, {16, 10}, {20, 12}},
        {"outlined button", [](auto &t) { return t.outlinedButton.padding; }, {16, 10}, {18, 12}},
    };
    for (const Spacings &row : spacings) {
        SCOPED_TRACE(row.name);
        // Horizontal and vertical are compared separately, so a failure tells which of the two is
        // off.
        EXPECT_EQ(row.spacing(themes[0]).horizontal, row.light.horizontal);
        EXPECT_EQ(row.spacing(themes[0]).vertical, row.light.vertical);
        EXPECT_EQ(row.spacing(themes[1]).horizontal, row.dark.horizontal);
        EXPECT_EQ(row.spacing(themes[1]).vertical, row.dark.vertical);
    }

    // Both 1.5 and the 0.5 used for letter spacing have exact binary forms, so plain equality is
    // enough.
    EXPECT_EQ(themes[0].outlinedButton.borderWidth, 1.5);
    EXPECT_EQ(themes[1].outlinedButton.borderWidth, 2);
    // The chip changes shape between themes: a rectangle with corners of radius 4 in the light
    // one, a pill in the dark one. The radius is therefore checked only for the light chip.
    EXPECT_FALSE(themes[0].chip.pill);
    EXPECT_EQ(themes[0].chip.radius, 4);
    EXPECT_TRUE(themes[1].chip.pill);
    EXPECT_EQ(themes[0].dialog.elevation, 6);
    EXPECT_EQ(themes[1].dialog.elevation, 8);
    // What follows must hold in both themes; a value that starts to differ belongs with the
    // per-theme checks above.
    for (const ThemeData &theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        EXPECT_EQ(theme.buttonRadius, 4);
        EXPECT_EQ(theme.input.radius, 4);
        EXPECT_EQ(theme.input.focusedBorderWidth, 2);
        EXPECT_EQ(theme.input.focusedErrorBorderWidth, 2);
        EXPECT_EQ(theme.card.radius, 8);
        EXPECT_EQ(theme.dialog.radius, 8);
        EXPECT_EQ(theme.scrollbar.thickness, 6);
        EXPECT_EQ(theme.scrollbar.radius, 4);
        EXPECT_EQ(theme.appBar.title.font.pixelSize(), 18);
        EXPECT_EQ(theme.appBar.title.font.weight(), QFont::DemiBold);
        EXPECT_EQ(theme.appBar.title.font.letterSpacing(), 0.5);
        // The title uses the display families, unlike the controls in the first table, which use
        // Poppins alone.
        EXPECT_EQ(theme.appBar.title.font.families(), ThemeFonts::displayFamilies());
    }
}

// Checks every text role for its family, weight and colour in both themes. The expectations are
// the same for light and dark, except that the colour is looked up in the theme at hand.
TEST(AppThemeTest, TypeScaleUsesTheBrandFamiliesWeightsAndColours)
{
    // Stands for the families that ThemeFonts supplies: display for the whole display list, base
    // for a list holding only the base family.
    enum Family { display, base };
    struct Row
    {
        TextRole role;
        Family family;
        int weight;
        // True for a role drawn in the theme's muted text colour instead of its main one.
        bool muted;
    };
    // The display family ends at titleMedium and the base family starts at titleSmall. Only
    // bodySmall and labelSmall are muted.
    const Row rows[] = {
        {TextRole::displayLarge, display, 700, false},
        {TextRole::displayMedium, display, 700, false},
        {TextRole::displaySmall, display, 700, false},
        {TextRole::headlineLarge, display, 700, false},
        {TextRole::headlineMedium, display, 700, false},
        {TextRole::headlineSmall, display, 600, false},
        {TextRole::titleLarge, display, 600, false},
        {TextRole::titleMedium, display, 600, false},
        {TextRole::titleSmall, base, 600, false},
        {TextRole::labelLarge, base, 600, false},
        {TextRole::labelMedium, base, 500, false},
        {TextRole::bodyLarge, base, 400, false},
        {TextRole::bodyMedium, base, 400, false},
        {TextRole::bodySmall, base, 400, true},
        {TextRole::labelSmall, base, 400, true},
    };
    // A role added without a row here stops the test at once. Only the number is compared, so a
    // role listed twice in place of another would still pass.
    ASSERT_EQ(std::size(rows), size_t(textRoleCount));
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        for (const Row &row : rows) {
            // The joined text is a temporary that qPrintable points into; this is sound because
            // the trace makes its own copy within the same statement.
            SCOPED_TRACE(qPrintable(textRoleName(row.role) + (theme.dark ? " dark" : " light")));
            const TextStyle &style = theme.text(row.role);
            EXPECT_EQ(style.font.families(), row.family == display
                                                 ? ThemeFonts::displayFamilies()
                                                 : QStringList{ThemeFonts::baseFamily()});
            // The weight is cast to int because QFont::weight() gives an enumeration, while the
            // table holds plain numbers.
            EXPECT_EQ(int(style.font.weight()), row.weight);
            EXPECT_EQ(style.color, row.muted ? theme.textMuted : theme.textMain);
            // No display family is installed, so every role is drawn in Poppins.
            EXPECT_EQ(QFontInfo(style.font).family(), QStringLiteral("Poppins"));
        }
    }
}

TEST(AppThemeTest, ModeChoosesTheTheme)
{
    struct Row
    {
        const char *name;
        ThemeMode mode;
        bool desktopIsDark;
        bool dark;
    };
    // For the fixed modes the desktop is set to the opposite of the mode, so a theme that followed
    // the desktop would fail. For the system mode the result must equal the desktop in both cases.
    const Row rows[] = {
        {"light on a dark desktop", ThemeMode::light, true, false},
        {"dark on a light desktop", ThemeMode::dark, false, true},
        {"system on a dark desktop", ThemeMode::system, true, true},
        {"system on a light desktop", ThemeMode::system, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ThemeData theme = AppTheme::forMode(row.mode, row.desktopIsDark);
        EXPECT_EQ(theme.dark, row.dark);
        // The page background is checked besides the flag, so that a theme with the right flag but
        // the other theme's colours is caught. 0x0A, 0x11, 0x30 is the dark 0xFF0A1130 of the
        // brand table.
        EXPECT_EQ(theme.pageBackground,
                  row.dark ? QColor(0x0A, 0x11, 0x30) : QColor(0xF2, 0xF5, 0xFA));
    }
}

// Widgets that draw from the palette must agree with the theme, so each palette role is compared
// with the theme field it stands for.
TEST(AppThemeTest, PaletteCarriesTheColourScheme)
{
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        const QPalette palette = theme.palette();
        EXPECT_EQ(palette.color(QPalette::Window), theme.pageBackground);
        EXPECT_EQ(palette.color(QPalette::WindowText), theme.textMain);
        EXPECT_EQ(palette.color(QPalette::Base), theme.colors.surface);
        EXPECT_EQ(palette.color(QPalette::Text), theme.colors.onSurface);
        EXPECT_EQ(palette.color(QPalette::Highlight), theme.colors.primary);
        EXPECT_EQ(palette.color(QPalette::HighlightedText), theme.colors.onPrimary);
        EXPECT_EQ(palette.color(QPalette::PlaceholderText), theme.input.hint.color);
        // Without a group the lookups above read the active colours; this one covers windows that
        // have lost the focus, which must keep the same background.
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Window), theme.pageBackground);
        // Disabled text is a faded version of the text, still readable on the surface.
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
        // QColor::rgb() ignores the alpha, so this compares red, green and blue only, and the
        // fading is checked separately through the alpha.
        EXPECT_EQ(disabled.rgb(), theme.colors.onSurface.rgb());
        EXPECT_LT(disabled.alpha(), 255);
    }
}

} // namespace
} // namespace pellacorda
