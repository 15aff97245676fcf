/*
 * Checks how the chosen theme reaches a running application: ThemeProvider holds the mode and
 * signals changes, ApplicationTheme follows it and sets the palette, font and style sheet of the
 * whole application, and widgets are then drawn or measured to see the result. That state is
 * shared by all widgets in the process, so a test that applies themes itself puts the light one
 * back as its last step. Nothing is shown on screen, so widgets are polished by hand or grabbed
 * into an image.
 */
#include "core/theme/application_theme.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_provider.h"
#include "core/theme/theme_roles.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace pellacorda {
namespace {

TEST(ThemeProviderTest, ToggleGoesBetweenLightAndDark)
{
    struct Row
    {
        const char *name;
        ThemeMode start;
        ThemeMode afterOne;
        ThemeMode afterTwo;
    };
    // From system the first toggle goes to light whatever the desktop is, and the second then goes
    // to dark like any toggle from light.
    const Row rows[] = {
        {"light goes dark and back", ThemeMode::light, ThemeMode::dark, ThemeMode::light},
        {"dark goes light and back", ThemeMode::dark, ThemeMode::light, ThemeMode::dark},
        {"system goes light, then dark", ThemeMode::system, ThemeMode::light, ThemeMode::dark},
    };
    EXPECT_EQ(ThemeProvider().themeMode(), ThemeMode::light) << "every start is light";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new provider and a new spy for each row keep the signal count from adding up across
        // rows.
        ThemeProvider provider(row.start);
        QSignalSpy changes(&provider, &ChangeNotifier::changed);
        provider.toggleTheme();
        EXPECT_EQ(provider.themeMode(), row.afterOne);
        provider.toggleTheme();
        EXPECT_EQ(provider.themeMode(), row.afterTwo);
        // Two toggles must give exactly two signals: fewer would leave listeners on the old theme,
        // more would restyle the application needlessly.
        EXPECT_EQ(changes.count(), 2);
    }
}

TEST(ApplicationThemeTest, FollowsTheThemeStateUntilItEnds)
{
    ThemeProvider provider;
    // Reads the application's palette at each call, so the same lambda shows the colour before and
    // after a toggle.
    const auto windowColour = [] { return QApplication::palette().color(QPalette::Window); };
    {
        // The binding applies the provider's mode on construction, since the checks that follow
        // come before any toggle.
        ApplicationTheme binding(&provider);
        EXPECT_FALSE(ApplicationTheme::current().dark);
        EXPECT_EQ(windowColour(), AppTheme::lightTheme().pageBackground);

        provider.toggleTheme();
        // No event loop runs in between, so the change must take effect within toggleTheme()
        // itself.
        EXPECT_TRUE(ApplicationTheme::current().dark);
        EXPECT_EQ(windowColour(), AppTheme::darkTheme().pageBackground);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::darkTheme().styleSheet());
        EXPECT_EQ(QApplication::font().family(), QStringLiteral("Poppins"));
    }
    // The provider goes from dark back to light here, but the application must stay dark: the end
    // of a binding stops the following and does not undo the theme it last applied.
    provider.toggleTheme();
    EXPECT_TRUE(ApplicationTheme::current().dark) << "no binding is left to follow the change";

    // Without a theme state the desktop decides; the offscreen desktop is light.
    EXPECT_FALSE(ApplicationTheme::desktopIsDark());
    // A null provider is a valid argument. The application was still dark, so a light theme
    // afterwards shows that the new binding applied one.
    ApplicationTheme desktop(nullptr);
    EXPECT_FALSE(ApplicationTheme::current().dark);
}

TEST(ApplicationThemeTest, TellsDarkPalettesFromLightOnes)
{
    EXPECT_TRUE(ApplicationTheme::isDark(AppTheme::darkTheme().palette()));
    EXPECT_FALSE(ApplicationTheme::isDark(AppTheme::lightTheme().palette()));
}

// The colour at `point` of a control drawn as the application shows it, on a page.
QColor colourAt(std::unique_ptr<QWidget> control, QPoint point)
{
    // Leaves a margin of 8 pixels around the control. A point such as (3, 10) in the control is
    // therefore read at (11, 18) in the image, which assumes one image pixel for each logical
    // pixel.
    const QPoint offset(8, 8);
    QWidget page;
    // Qt parents own their children, so the unique_ptr must give the widget up; the page deletes
    // it when the function ends.
    QWidget *onPage = control.release();
    onPage->setParent(&page);
    // Must come after setParent(), which puts the widget at (0, 0) of its new parent.
    onPage->move(offset);
    page.resize(onPage->size() + QSize(16, 16));
    page.ensurePolished();
    return page.grab().toImage().pixelColor(point + offset);
}

// Allows each channel a difference of up to 2, so an expected red of 10 accepts 8 to 12. The alpha
// is not compared.
void expectClose(const QColor &actual, const QColor &expected)
{
    EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << qPrintable(actual.name());
    EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << qPrintable(actual.name());
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << qPrintable(actual.name());
}

// Draws one control for each row and theme, reads a single pixel and compares it with the theme's
// colour for that part. The point is computed from the finished widget, because its size can
// depend on the theme.
TEST(ApplicationThemeTest, StyleSheetDrawsEachControlInItsThemeColours)
{
    struct Row
    {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<QPoint(const QWidget &)> where;
        std::function<QColor(const ThemeData &)> colour;
    };
    // At 3 pixels from the left edge this is past the border, which is at most 2 pixels wide on an
    // outlined button, and still in the padding before the text.
    const auto middleLeft = [](const QWidget &w) { return QPoint(3, w.height() / 2); };
    // The outermost column, where a border is drawn. Half the height keeps clear of rounded
    // corners.
    const auto leftEdge = [](const QWidget &w) { return QPoint(0, w.height() / 2); };
    const auto centre = [](const QWidget &w) { return QPoint(w.width() / 2, w.height() / 2); };
    // Returns a maker, not a button, so the widget is built only when its row runs, under the
    // theme applied by then. With no kind set, the button shows how a plain QPushButton looks.
    const auto button = [](std::optional<ButtonKind> kind, bool checked = false) {
        return [kind, checked]() -> std::unique_ptr<QWidget> {
            auto widget = std::make_unique<QPushButton>(QStringLiteral("Entrar"));
            if (kind)
                setButtonKind(widget.get(), *kind);
            widget->setChecked(checked);
            widget->resize(widget->sizeHint());
            return widget;
        };
    };
    const auto field = [](bool error) {
        return [error]() -> std::unique_ptr<QWidget> {
            auto widget = std::make_unique<QLineEdit>();
            setFieldError(widget.get(), error);
            // An empty field has no text to size it by, so the width is fixed and only the height
            // follows the style.
            widget->resize(200, widget->sizeHint().height());
            return widget;
        };
    };
    // These frames are empty, so they get a fixed size that leaves room between the border and the
    // centre.
    const auto surface = [](ThemeRole role) {
        return [role]() -> std::unique_ptr<QWidget> {
            auto widget = std::make_unique<QFrame>();
            setThemeRole(widget.get(), role);
            widget->resize(120, 80);
            return widget;
        };
    };
    // A background and its border are separate rows with different points on the same kind of
    // widget. The outlined button has a transparent fill, so its inside must show the page's
    // colour. The input fill is read near the top right corner, at (196, 4) for a field 200 wide.
    const Row rows[] = {
        {"a plain button is filled", button(std::nullopt), middleLeft,
         [](auto &t) { return t.filledButton.background; }},
        {"a raised button", button(ButtonKind::raised), middleLeft,
         [](auto &t) { return t.raisedButton.background; }},
        {"an outlined button is the page behind its border", button(ButtonKind::outlined),
         middleLeft, [](auto &t) { return t.pageBackground; }},
        {"an outlined button's border", button(ButtonKind::outlined), leftEdge,
         [](auto &t) { return t.outlinedButton.foreground; }},
        {"a segment", button(ButtonKind::segmented), middleLeft,
         [](auto &t) { return t.segmentedButton.background; }},
        {"a selected segment", button(ButtonKind::segmented, true), middleLeft,
         [](auto &t) { return t.segmentedButton.selectedBackground; }},
        {"a selected chip", button(ButtonKind::chip, true), centre,
         [](auto &t) { return t.chip.selectedBackground; }},
        {"an input field's fill", field(false), [](auto &w) { return QPoint(w.width() - 4, 4); },
         [](auto &t) { return t.input.fill; }},
        {"an input field's border", field(false), leftEdge,
         [](auto &t) { return t.colors.outline; }},
        {"a field in error", field(true), leftEdge, [](auto &t) { return t.colors.error; }},
        {"a card", surface(ThemeRole::card), centre, [](auto &t) { return t.card.background; }},
        {"a card's border", surface(ThemeRole::card), leftEdge,
         [](auto &t) { return t.colors.outline; }},
        {"an app bar", surface(ThemeRole::appBar), centre,
         [](auto &t) { return t.appBar.background; }},
        {"a divider",
         []() -> std::unique_ptr<QWidget> {
             auto line = std::make_unique<QFrame>();
             // The frame gets no theme role here: being a horizontal line is what must make it a
             // divider. It is 1 pixel high, so y is 0 for the point read.
             line->setFrameShape(QFrame::HLine);
             line->resize(100, 1);
             return line;
         },
         [](auto &) { return QPoint(50, 0); }, [](auto &t) { return t.divider.color; }},
        {"a table's heading row",
         []() -> std::unique_ptr<QWidget> {
             auto table = std::make_unique<QTableWidget>(2, 2);
             table->setHorizontalHeaderLabels({QStringLiteral("Produto"), QStringLiteral("Qtd")});
             table->resize(240, 120);
             return table;
         },
         [](const QWidget &w) {
             // The cast holds because the maker of this same row builds a QTableWidget.
             const auto *table = static_cast<const QTableWidget *>(&w);
             // The header is a child of the table, so its geometry is already in the table's
             // coordinates. Two pixels inwards avoids its outer edge.
             return table->horizontalHeader()->geometry().topLeft() + QPoint(2, 2);
         },
         [](auto &t) { return t.dataTable.headingRow; }},
        {"a page",
         []() -> std::unique_ptr<QWidget> {
             auto page = std::make_unique<QWidget>();
             page->resize(50, 50);
             return page;
         },
         centre, [](auto &t) { return t.pageBackground; }},
    };
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        // Comes before the widgets are made, so that their size hints are computed under this
        // theme.
        ApplicationTheme::apply(theme);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (theme.dark ? " (dark)" : " (light)"));
            std::unique_ptr<QWidget> control = row.make();
            // Has to be computed before the call below, which moves the control away; the order in
            // which arguments are evaluated is not fixed.
            const QPoint point = row.where(*control);
            expectClose(colourAt(std::move(control), point), row.colour(theme));
        }
    }
    ApplicationTheme::apply(AppTheme::lightTheme());
}

// Asks the style for the area left to a button's text twice, without and with focus, and requires
// the same rectangle. If the focus frame took room of its own, the text would shift or be cut when
// the button gained focus.
TEST(ApplicationThemeTest, TheFocusFrameLeavesEveryButtonsTextItsRoom)
{
    struct Row
    {
        const char *name;
        std::optional<ButtonKind> kind;
        bool checked;
    };
    const Row rows[] = {
        {"a filled button", std::nullopt, false},
        {"a raised button", ButtonKind::raised, false},
        {"an outlined button", ButtonKind::outlined, false},
        {"a segment", ButtonKind::segmented, false},
        {"a selected segment", ButtonKind::segmented, true},
        {"a chip", ButtonKind::chip, false},
    };
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        ApplicationTheme::apply(theme);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (theme.dark ? " (dark)" : " (light)"));
            QPushButton button(QStringLiteral("Conectar"));
            if (row.kind)
                setButtonKind(&button, *row.kind);
            // A button ignores setChecked(true) unless it is checkable, so this must come first.
            button.setCheckable(row.checked);
            button.setChecked(row.checked);
            button.resize(button.sizeHint());
            button.ensurePolished();
            QStyleOptionButton option;
            // Fills in what is common to all widgets, such as the rectangle, palette and basic
            // state. The text and the checked state belong to buttons and are added by hand.
            option.initFrom(&button);
            option.text = button.text();
            if (row.checked)
                option.state |= QStyle::State_On;
            const QRect unfocused =
                button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
            // Only this flag differs between the two measurements, so any difference comes from
            // the focus rules.
            option.state |= QStyle::State_HasFocus;
            const QRect focused =
                button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
            EXPECT_EQ(focused, unfocused);
        }
    }
    ApplicationTheme::apply(AppTheme::lightTheme());
}

TEST(ApplicationThemeTest, TextRolesTakeTheirStyleInBothThemes)
{
    // One label lives through both themes, so this also checks that an existing widget is restyled
    // when the theme changes.
    QLabel label(QStringLiteral("Resumo do dia"));
    setTextRole(&label, TextRole::headlineSmall);
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        ApplicationTheme::apply(theme);
        label.ensurePolished();
        EXPECT_EQ(label.font().pixelSize(), 24);
        EXPECT_EQ(label.font().weight(), QFont::DemiBold);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), theme.textMain);
    }
    // The loop ended with the dark theme applied, so this label is created under it and is
    // compared with the dark muted colour.
    QLabel small(QStringLiteral("Atualizado agora"));
    setTextRole(&small, TextRole::bodySmall);
    // The style is normally applied when a widget is first shown; this label never is, so it must
    // be polished before its palette is read.
    small.ensurePolished();
    EXPECT_EQ(small.palette().color(QPalette::WindowText), AppTheme::darkTheme().textMuted);
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda
