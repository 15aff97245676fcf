/*
 * Translates a ThemeData into the two forms Qt widgets take: a QPalette and the text of a style
 * sheet. Small helpers turn colours, lengths, fonts and spacings into style-sheet text, and
 * `styleSheet` joins the finished rules through a StyleSheetWriter. Widgets are matched by class
 * and by the dynamic properties `buttonKind`, `themeRole`, `textRole` and `fieldError`. The order
 * of the rules is part of the result: when two selectors are equally specific, the later rule
 * wins, so moving a rule can change how a state looks.
 */
#include "core/theme/theme_data.h"

#include "core/theme/theme_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace pellacorda {
namespace {

// How the toolkit marks states: an overlay of the foreground over the background.
constexpr qreal hoverOverlay = 0.08;
constexpr qreal pressedOverlay = 0.10;
// The disabled amounts are opacities of the surface's text colour, not overlays: this one for a
// button's fill, the next for its text.
constexpr qreal disabledContainer = 0.12;
constexpr qreal disabledContent = 0.38;

// Scales the alpha the colour already has: a half-opaque colour at 0.5 ends up a quarter opaque.
// The colour is passed by value, so the theme's own stays as it was.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// `overlay` laid over `base` at `amount`; a transparent base takes the overlay's tint alone.
QColor blend(const QColor &base, const QColor &overlay, qreal amount)
{
    // Mixing would keep the base's alpha of 0, and the state of an outlined button would not show
    // at all.
    if (base.alpha() == 0)
        return withOpacity(overlay, amount);
    // Moves each channel from base towards overlay and rounds it. White at 0.08 over the brand
    // blue (10, 43, 130) gives (30, 60, 140). The result keeps the base's alpha.
    const auto mix = [amount](int from, int to) { return qRound(from + (to - from) * amount); };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                  mix(base.blue(), overlay.blue()), base.alpha());
}

QString css(const QColor &color)
{
    // The short hex form has no alpha, so it serves opaque colours only. Others are written with
    // alpha from 0 to 255: the light theme's scroll thumb becomes rgba(88, 97, 128, 128).
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString px(qreal length)
{
    // Keeps fractions, so a border of 1.5 is written as "1.5px" and a whole length as "2px".
    return QString::number(length) + QStringLiteral("px");
}

// Family, size and weight; letter spacing has no style-sheet property and stays with the widget's
// own font (see setTextRole).
QString fontRules(const QFont &font)
{
    // Names a single family, chosen from the font's list by `firstAvailable`. The font must have
    // been sized in pixels, because `pixelSize()` returns -1 for one sized in points.
    return QStringLiteral("font-family: \"%1\"; font-size: %2; font-weight: %3;")
        .arg(ThemeFonts::firstAvailable(font.families()), px(font.pixelSize()))
        .arg(int(font.weight()));
}

QString textRules(const TextStyle &style)
{
    return fontRules(style.font) + QStringLiteral(" color: %1;").arg(css(style.color));
}

// A style sheet reads two padding values as vertical first, then horizontal. `shrink` comes off
// all four sides and makes room for a border that grows by the same amount.
QString padding(Spacing spacing, int shrink = 0)
{
    return QStringLiteral("padding: %1 %2;")
        .arg(px(spacing.vertical - shrink), px(spacing.horizontal - shrink));
}

// Collects rules in the order of the calls, which settles ties between equally specific selectors.
// Callers pass the declarations without braces.
class StyleSheetWriter
{
public:
    void rule(const QString &selector, const QString &declarations)
    {
        m_text += selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Writes the resting, hover and pressed rules of one kind of button. The foreground does three
// jobs: text colour, border colour and the overlay that marks the states.
void writeButton(StyleSheetWriter &out,
                 const QString &selector,
                 const ButtonStyle &style,
                 int radius)
{
    // A width of 0 gives "none"; the light theme's outlined button gets "1.5px solid #0a2b82".
    const QString border =
        style.borderWidth > 0
            ? QStringLiteral("%1 solid %2").arg(px(style.borderWidth), css(style.foreground))
            : QStringLiteral("none");
    out.rule(selector, QStringLiteral("background: %1; color: %2; border: %3; border-radius: %4; "
                                      "%5 %6")
                           .arg(css(style.background), css(style.foreground), border, px(radius),
                                padding(style.padding), fontRules(style.font)));
    out.rule(selector + QStringLiteral(":hover"),
             QStringLiteral("background: %1;")
                 .arg(css(blend(style.background, style.foreground, hoverOverlay))));
    // Has to follow the hover rule: a button pressed with the mouse is hovered too, both rules
    // rank equal, and the later one shows.
    out.rule(selector + QStringLiteral(":pressed"),
             QStringLiteral("background: %1;")
                 .arg(css(blend(style.background, style.foreground, pressedOverlay))));
}

// Adds only the state rules of a checkable button; the caller writes the resting rule first, with
// the border whose colour changes here.
void writeToggle(StyleSheetWriter &out,
                 const QString &selector,
                 const QColor &background,
                 const QColor &foreground,
                 const QColor &selectedBackground,
                 const QColor &selectedForeground)
{
    out.rule(
        selector + QStringLiteral(":hover"),
        QStringLiteral("background: %1;").arg(css(blend(background, foreground, hoverOverlay))));
    // Sets the border's colour but not its width, so checking a button does not change its size.
    // It follows the hover rule, which ranks equal.
    out.rule(selector + QStringLiteral(":checked"),
             QStringLiteral("background: %1; color: %2; border-color: %1;")
                 .arg(css(selectedBackground), css(selectedForeground)));
    // Without this rule a checked button would show no hover. With two states it outranks both
    // rules above, and its tint starts from the selected background.
    out.rule(selector + QStringLiteral(":checked:hover"),
             QStringLiteral("background: %1;")
                 .arg(css(blend(selectedBackground, selectedForeground, hoverOverlay))));
}

} // namespace

QString textRoleName(TextRole role)
{
    // Must follow the order of the TextRole enumerators, since the role's value is the index. The
    // names are also what a label's `textRole` property has to hold to match its rule, so renaming
    // one here breaks the labels that use it.
    static const char *const names[textRoleCount] = {
        "displayLarge",  "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
        "headlineSmall", "titleLarge",    "titleMedium",  "titleSmall",    "labelLarge",
        "labelMedium",   "labelSmall",    "bodyLarge",    "bodyMedium",    "bodySmall",
    };
    return QString::fromLatin1(names[int(role)]);
}

// Sets each role for all colour groups first and then replaces the text roles of the disabled
// group, so that step has to stay last. The factor for `QPalette::Dark` depends on the theme:
// `darker(130)` darkens the light theme's outline, while `darker(80)`, being below 100, lightens
// the dark theme's.
QPalette ThemeData::palette() const
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, pageBackground);
    set(QPalette::WindowText, textMain);
    set(QPalette::Base, colors.surface);
    set(QPalette::AlternateBase, pageBackground);
    set(QPalette::Text, colors.onSurface);
    set(QPalette::Button, colors.surface);
    set(QPalette::ButtonText, colors.onSurface);
    set(QPalette::BrightText, colors.onError);
    set(QPalette::Highlight, colors.primary);
    set(QPalette::HighlightedText, colors.onPrimary);
    set(QPalette::Link, colors.secondary);
    set(QPalette::LinkVisited, colors.secondary);
    set(QPalette::PlaceholderText, input.hint.color);
    set(QPalette::ToolTipBase, colors.onSurface);
    set(QPalette::ToolTipText, colors.surface);
    set(QPalette::Light, colors.surface);
    set(QPalette::Midlight, colors.outline);
    set(QPalette::Mid, colors.outline);
    set(QPalette::Dark, colors.outline.darker(dark ? 80 : 130));
    set(QPalette::Shadow, QColor(0, 0, 0));
    // The text colour made partly transparent, so disabled text fades towards whatever background
    // lies behind it.
    const QColor disabledText = withOpacity(colors.onSurface, disabledContent);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

// Writes general rules before special ones, group by group. Besides the theme's fields it reads
// font metrics and the system's fixed font, so the Qt application must exist. Nothing is cached:
// each call builds the whole text again.
QString ThemeData::styleSheet() const
{
    StyleSheetWriter out;
    const QString disabledContainerColor = css(withOpacity(colors.onSurface, disabledContainer));
    const QString disabledContentColor = css(withOpacity(colors.onSurface, disabledContent));

    // Buttons: filled unless a kind says otherwise; all flat with the same corners.
    writeButton(out, QStringLiteral("QPushButton"), filledButton, buttonRadius);
    // The property makes this selector more specific than plain QPushButton, so it wins, and a
    // button without `buttonKind` stays filled. Qt matches properties when it polishes a widget:
    // set `buttonKind` before that, or polish the widget again.
    writeButton(out, QStringLiteral("QPushButton[buttonKind=\"raised\"]"), raisedButton,
                buttonRadius);
    writeButton(out, QStringLiteral("QPushButton[buttonKind=\"outlined\"]"), outlinedButton,
                buttonRadius);
    const QString segmented = QStringLiteral("QPushButton[buttonKind=\"segmented\"]");
    const int segmentBorder = 1;
    // Sets no padding, radius or font, so those come from the plain QPushButton rule. That is why
    // the focus rule for this kind starts from the filled button's padding.
    out.rule(segmented, QStringLiteral("background: %1; color: %2; border: %3 solid %4;")
                            .arg(css(segmentedButton.background), css(segmentedButton.foreground),
                                 px(segmentBorder), css(colors.outline)));
    writeToggle(out, segmented, segmentedButton.background, segmentedButton.foreground,
                segmentedButton.selectedBackground, segmentedButton.selectedForeground);
    const QString chipSelector = QStringLiteral("QPushButton[buttonKind=\"chip\"]");
    // Kept in one place because the chip's height, its resting rule and its focus rule all depend
    // on it, as they do on the border below.
    const Spacing chipPadding{12, 4};
    const int chipBorder = 1;
    // A radius of half the height makes the pill; larger radii are not drawn.
    const int chipHeight =
        QFontMetrics(chip.label.font).height() + 2 * (chipPadding.vertical + chipBorder);
    // The pill's radius is a whole-number division that rounds down: a chip 29 high gets 14, so
    // the radius never exceeds half the height.
    out.rule(chipSelector, QStringLiteral("background: %1; border: %2 solid %3; "
                                          "border-radius: %4; %5 %6")
                               .arg(css(chip.background), px(chipBorder), css(colors.outline),
                                    px(chip.pill ? chipHeight / 2 : chip.radius),
                                    padding(chipPadding), textRules(chip.label)));
    writeToggle(out, chipSelector, chip.background, chip.label.color, chip.selectedBackground,
                chip.selectedLabel);
    // Keyboard focus: a frame on every kind of button, also on a checked one; white inside the
    // filled buttons, the field's focus colour elsewhere. The frame is wider than a button's own
    // border; the padding gives that width back, so the frame never narrows the text of a button
    // laid out without it.
    const int focusFrameWidth = 2;
    // The last placeholder takes whatever else the focused widget needs: reduced padding for push
    // buttons, a corner radius for tool buttons.
    const QString focusFrame = QStringLiteral("border: %1 solid %2; %3");
    // Takes off only what the frame adds to the button's own border. Without a border that is 2,
    // with a border of 1 it is 1, and with 1.5 or 2 it is 0, because 1.5 rounds to 2.
    const auto focusedPadding = [focusFrameWidth](Spacing spacing, qreal border) {
        return padding(spacing, focusFrameWidth - qRound(border));
    };
    struct FocusedKind
    {
        const char *kind;
        QString padding;
    };
    const FocusedKind focusedKinds[] = {
        {"raised", focusedPadding(raisedButton.padding, raisedButton.borderWidth)},
        {"outlined", focusedPadding(outlinedButton.padding, outlinedButton.borderWidth)},
        {"segmented", focusedPadding(filledButton.padding, segmentBorder)},
        {"chip", focusedPadding(chipPadding, chipBorder)},
    };
    for (const FocusedKind &focused : focusedKinds) {
        const QString selector = QStringLiteral("QPushButton[buttonKind=\"%1\"]").arg(focused.kind);
        // The `:checked` rule sets a border colour of its own; the second selector, with both
        // states, outranks it, so a checked button still shows the focus frame.
        out.rule(selector + QStringLiteral(":focus, ") + selector +
                     QStringLiteral(":checked:focus"),
                 focusFrame.arg(px(focusFrameWidth), css(input.focusedBorder), focused.padding));
    }
    // For buttons without a kind. Though written later, it does not replace the rules above, whose
    // selectors also name the property and so rank higher.
    out.rule(QStringLiteral("QPushButton:focus"),
             focusFrame.arg(px(focusFrameWidth), css(filledButton.foreground),
                            focusedPadding(filledButton.padding, filledButton.borderWidth)));
    out.rule(QStringLiteral("QToolButton:focus"),
             focusFrame.arg(px(focusFrameWidth), css(input.focusedBorder),
                            QStringLiteral("border-radius: %1;").arg(px(buttonRadius))));
    // Ranks equal to the resting rules of the kinds, so it must come after them to grey those
    // buttons too. Only the border's colour goes; its width stays, and the button keeps its size.
    out.rule(QStringLiteral("QPushButton:disabled"),
             QStringLiteral("background: %1; color: %2; border-color: transparent;")
                 .arg(disabledContainerColor, disabledContentColor));

    // Input fields. A focused border is wider; the padding gives that width back, so the text
    // does not move.
    const auto eachField = [](const QString &suffix) {
        // A suffix belongs to a single selector, not to the whole list, so it is added to each
        // type: ":focus" gives "QLineEdit:focus, QTextEdit:focus" and so on. In a style sheet the
        // "::" of a namespaced class is written "--".
        QStringList selectors;
        for (const char *type : {"QLineEdit", "QTextEdit", "QPlainTextEdit",
                                 "pellacorda--LargeTextView", "QAbstractSpinBox", "QComboBox"})
            selectors.append(QString::fromLatin1(type) + suffix);
        return selectors.join(QStringLiteral(", "));
    };
    const TextStyle &fieldText = text(TextRole::bodyLarge);
    // The resting look of all field types; the rules below change only parts of it. The
    // LargeTextView rule ranks equal to this one and has to come later for its font family to
    // hold.
    out.rule(eachField(QString()),
             QStringLiteral("background: %1; color: %2; border: %3 solid %4; border-radius: %5; "
                            "%6 %7 selection-background-color: %8; selection-color: %9;")
                 .arg(css(input.fill), css(colors.onSurface), px(input.borderWidth),
                      css(colors.outline), px(input.radius), padding(input.padding),
                      fontRules(fieldText.font), css(colors.primary), css(colors.onPrimary)));
    // With both themes' widths this is 2 - 1 = 1 pixel off each side.
    const int focusShrink = input.focusedBorderWidth - input.borderWidth;
    // Its columns are laid out on a grid of one advance, so it keeps to a monospaced face.
    out.rule(QStringLiteral("pellacorda--LargeTextView"),
             QStringLiteral("font-family: \"%1\";")
                 .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    out.rule(eachField(QStringLiteral(":focus")),
             QStringLiteral("border: %1 solid %2; %3")
                 .arg(px(input.focusedBorderWidth), css(input.focusedBorder),
                      padding(input.padding, focusShrink)));
    // Leaves the padding alone, which keeps the text in place because the error border is as wide
    // as the normal one in both themes.
    out.rule(eachField(QStringLiteral("[fieldError=\"true\"]")),
             QStringLiteral("border: %1 solid %2;")
                 .arg(px(input.errorBorderWidth), css(input.errorBorder)));
    // A focused field with an error matches both rules above at equal rank; this selector outranks
    // them and settles colour, width and padding together. The shrink is again 2 - 1 = 1.
    out.rule(
        eachField(QStringLiteral("[fieldError=\"true\"]:focus")),
        QStringLiteral("border: %1 solid %2; %3")
            .arg(px(input.focusedErrorBorderWidth), css(input.errorBorder),
                 padding(input.padding, input.focusedErrorBorderWidth - input.errorBorderWidth)));
    // Only the text fades; the fill and border keep their resting look.
    out.rule(eachField(QStringLiteral(":disabled")),
             QStringLiteral("color: %1;").arg(disabledContentColor));
    // A plain list under the field, as tall as its items: the menu-like popup that style sheets
    // bring cut its rows short.
    out.rule(QStringLiteral("QComboBox"), QStringLiteral("combobox-popup: 0;"));
    // The popup's list is a widget of its own, so the field's colours and font are repeated for
    // it.
    out.rule(QStringLiteral("QComboBox QAbstractItemView"),
             QStringLiteral("background: %1; color: %2; %3 selection-background-color: %4; "
                            "selection-color: %5;")
                 .arg(css(input.fill), css(colors.onSurface), fontRules(fieldText.font),
                      css(colors.primary), css(colors.onPrimary)));
    out.rule(QStringLiteral("QComboBox QAbstractItemView::item"),
             QStringLiteral("min-height: 32px; padding: 2px 8px;"));
    // Style sheets cannot tint an image, so each theme has its own arrow in its muted colour.
    out.rule(QStringLiteral("QComboBox::drop-down"),
             QStringLiteral("border: none; width: %1;").arg(px(input.padding.horizontal + 12)));
    // The file follows the `dark` flag, not a colour: changing `textMuted` does not recolour the
    // arrow, and the two images must be edited with it.
    out.rule(QStringLiteral("QComboBox::down-arrow"),
             QStringLiteral("image: url(:/assets/icons/arrow_drop_down_%1.svg); width: 12px; "
                            "height: 12px;")
                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    out.rule(QStringLiteral("QLabel[themeRole=\"fieldLabel\"]"), textRules(input.label));

    // Surfaces.
    out.rule(
        QStringLiteral("QFrame[themeRole=\"card\"]"),
        QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
            .arg(css(card.background), px(card.borderWidth), css(colors.outline), px(card.radius)));
    out.rule(QStringLiteral("QWidget[themeRole=\"appBar\"]"),
             QStringLiteral("background: %1;").arg(css(appBar.background)));
    out.rule(QStringLiteral("QLabel[themeRole=\"appBarTitle\"]"), textRules(appBar.title));
    out.rule(QStringLiteral("QDialog"),
             QStringLiteral("background: %1;").arg(css(dialog.background)));
    // 4 is the value of `QFrame::HLine`. The line is drawn as a filled strip whose equal minimum
    // and maximum height fix its thickness.
    out.rule(QStringLiteral("QFrame[frameShape=\"4\"]"),
             QStringLiteral("border: none; background: %1; min-height: %2; max-height: %2;")
                 .arg(css(divider.color), px(divider.thickness)));
    // 5 is `QFrame::VLine`, so here the width is fixed instead.
    out.rule(QStringLiteral("QFrame[frameShape=\"5\"]"),
             QStringLiteral("border: none; background: %1; min-width: %2; max-width: %2;")
                 .arg(css(divider.color), px(divider.thickness)));

    // Data tables.
    out.rule(QStringLiteral("QTableView"),
             QStringLiteral("background: %1; alternate-background-color: %2; gridline-color: %3; "
                            "border: %4 solid %3; selection-background-color: %5; "
                            "selection-color: %6; %7")
                 .arg(css(colors.surface), css(pageBackground), css(colors.outline),
                      px(dataTable.dividerThickness), css(colors.primaryContainer),
                      css(colors.onPrimaryContainer), textRules(dataTable.cell)));
    // Lines only on the right and bottom, so neighbouring sections share one line instead of
    // showing two side by side.
    out.rule(QStringLiteral("QHeaderView::section"),
             QStringLiteral("background: %1; border: none; border-bottom: %2 solid %3; "
                            "border-right: %2 solid %3; padding: 6px 10px; %4")
                 .arg(css(dataTable.headingRow), px(dataTable.dividerThickness),
                      css(colors.outline), textRules(dataTable.heading)));
    // The corner between the two headers is a separate button; the heading's colour joins it to
    // them.
    out.rule(QStringLiteral("QTableCornerButton::section"),
             QStringLiteral("background: %1; border: none;").arg(css(dataTable.headingRow)));

    // Scroll bars: a thin thumb, always shown, without arrows.
    const int thumbRadius = std::min(scrollbar.radius, scrollbar.thickness / 2);
    out.rule(QStringLiteral("QScrollBar:vertical"),
             QStringLiteral("background: transparent; border: none; margin: 0; width: %1;")
                 .arg(px(scrollbar.thickness)));
    out.rule(QStringLiteral("QScrollBar:horizontal"),
             QStringLiteral("background: transparent; border: none; margin: 0; height: %1;")
                 .arg(px(scrollbar.thickness)));
    // One rule for both directions: the minimum height keeps the vertical thumb large enough to
    // grab in a long view, the minimum width does so for the horizontal one.
    out.rule(QStringLiteral("QScrollBar::handle"),
             QStringLiteral("background: %1; border-radius: %2; min-width: 24px; "
                            "min-height: 24px;")
                 .arg(css(scrollbar.thumb), px(thumbRadius)));
    // With no size, the arrow buttons at the ends disappear and take no room.
    out.rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
             QStringLiteral("border: none; background: none; width: 0; height: 0;"));
    // These are the parts of the track on either side of the thumb; cleared, they let the
    // background show through.
    out.rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"),
             QStringLiteral("background: none;"));

    // The type scale, for labels that carry a text role.
    for (int role = 0; role < textRoleCount; ++role) {
        // The same number picks the name and the style, so a label with `textRole` set to
        // "titleLarge" gets 22 pixels in semi-bold. Letter spacing is not part of the rule.
        out.rule(QStringLiteral("QLabel[textRole=\"%1\"]").arg(textRoleName(TextRole(role))),
                 textRules(textStyles[size_t(role)]));
    }
    // After the type scale, whose rules carry a colour too: an error text keeps only its size.
    out.rule(QStringLiteral("QLabel[themeRole=\"errorText\"]"),
             QStringLiteral("color: %1;").arg(css(colors.error)));
    return out.text();
}

} // namespace pellacorda
