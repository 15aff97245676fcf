// A sample window with every kind of control the themes style, drawn in both themes. Set
// PELLACORDA_THEME_SHOTS to a folder to keep the pictures (theme-light.png, theme-dark.png).
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/theme/pellacorda_logo.h"
#include "core/theme/pellacorda_symbol.h"
#include "core/theme/theme_roles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The label has no parent yet; it gets its owner when the caller adds it to a layout that belongs
// to a widget. The same holds for divider() and button().
QLabel *textLabel(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    setTextRole(label, role);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

QPushButton *button(const QString &text, ButtonKind kind)
{
    auto *result = new QPushButton(text);
    setButtonKind(result, kind);
    return result;
}

// The brand panel of the sign-in screen: the logo over a large faint symbol.
QWidget *brandPanel()
{
    auto *panel = new QWidget;
    setThemeRole(panel, ThemeRole::appBar);
    panel->setFixedWidth(440);
    // The symbol is a direct child of the panel and not in its layout, so it can be placed by
    // hand. It is created before the logo and the title, which therefore stack above it.
    auto *symbol = new PellacordaSymbol(420, PellacordaBrandVariant::monochromeNegative,
                                        QStringLiteral("Símbolo Pellacorda"), panel);
    auto *faint = new QGraphicsOpacityEffect(symbol);
    faint->setOpacity(0.08);
    // The widget takes ownership of the effect, which fades only the symbol and not its siblings.
    symbol->setGraphicsEffect(faint);
    // With 420 pixels of symbol in a panel 440 wide, an x of 10 leaves 10 on either side.
    symbol->move(10, 120);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(40, 40, 40, 40);
    auto *logo = new PellacordaLogo(84, PellacordaBrandVariant::onDarkBlue);
    // The drawing test finds the logo by this name, so the two must change together. The same goes
    // for the other object names set in these helpers.
    logo->setObjectName(QStringLiteral("login_brand_logo"));
    layout->addWidget(logo);
    auto *title = textLabel(QStringLiteral("Pellacorda Desktop"), TextRole::headlineMedium);
    // The style sheet fixes this colour for both themes, over whatever the text role would give.
    title->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(title);
    // Takes the spare height, keeping the logo and title at the top.
    layout->addStretch();
    return panel;
}

// Shows the form controls in their different states side by side: empty with a placeholder, in
// error, focused, and disabled. The texts are samples and nothing is connected to the buttons.
QWidget *signInCard()
{
    auto *card = new QFrame;
    setThemeRole(card, ThemeRole::card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addWidget(textLabel(QStringLiteral("Entrar"), TextRole::headlineSmall));
    layout->addWidget(
        textLabel(QStringLiteral("Acesse sua conta para continuar."), TextRole::bodySmall));
    auto *emailLabel = new QLabel(QStringLiteral("E-mail"));
    setThemeRole(emailLabel, ThemeRole::fieldLabel);
    layout->addWidget(emailLabel);
    auto *email = new QLineEdit;
    email->setPlaceholderText(QStringLiteral("seu@email.com"));
    layout->addWidget(email);
    auto *passwordLabel = new QLabel(QStringLiteral("Senha"));
    setThemeRole(passwordLabel, ThemeRole::fieldLabel);
    layout->addWidget(passwordLabel);
    auto *password = new QLineEdit(QStringLiteral("123"));
    password->setEchoMode(QLineEdit::Password);
    setFieldError(password, true);
    layout->addWidget(password);
    auto *passwordError =
        textLabel(QStringLiteral("A senha deve ter ao menos 6 caracteres."), TextRole::bodySmall);
    // The error colour is copied into the style sheet as text when the card is built. The theme
    // must therefore be applied before this runs, and a later theme change would not reach this
    // label.
    passwordError->setStyleSheet(
        QStringLiteral("color: %1;").arg(ApplicationTheme::current().colors.error.name()));
    layout->addWidget(passwordError);
    auto *focused = new QLineEdit(QStringLiteral("Campo em foco"));
    // Only names the field; the test gives it focus once the window is shown.
    focused->setObjectName(QStringLiteral("focused_field"));
    layout->addWidget(focused);
    layout->addSpacing(8);
    auto *actions = new QHBoxLayout;
    actions->addWidget(button(QStringLiteral("Entrar"), ButtonKind::filled));
    actions->addWidget(button(QStringLiteral("Criar conta"), ButtonKind::outlined));
    layout->addLayout(actions);
    layout->addWidget(button(QStringLiteral("Continuar com esta conta"), ButtonKind::raised));
    auto *disabled = new QPushButton(QStringLiteral("Indisponível"));
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    layout->addStretch();
    return card;
}

QWidget *controlsColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(textLabel(QStringLiteral("Modo do PDV"), TextRole::titleMedium));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is neither a widget nor a layout, so it is given the column as parent to own
    // it. Groups are exclusive by default, so checking one segment unchecks the other.
    auto *group = new QButtonGroup(column);
    for (const QString &text : {QStringLiteral("Toque"), QStringLiteral("Supermercado")}) {
        QPushButton *segment = button(text, ButtonKind::segmented);
        group->addButton(segment);
        segments->addWidget(segment);
    }
    // Needs the loop above to have added a button, since first() must not be called on an empty
    // list.
    group->buttons().first()->setChecked(true);
    segments->addStretch();
    layout->addLayout(segments);

    layout->addWidget(textLabel(QStringLiteral("Categorias"), TextRole::titleMedium));
    auto *chips = new QHBoxLayout;
    for (const QString &text :
         {QStringLiteral("Todos"), QStringLiteral("Bebidas"), QStringLiteral("Lanches")}) {
        QPushButton *chip = button(text, ButtonKind::chip);
        // The chips join no button group; the checked one is picked by comparing its text, so
        // exactly one of the three starts checked.
        chip->setChecked(text == QStringLiteral("Todos"));
        chips->addWidget(chip);
    }
    chips->addStretch();
    layout->addLayout(chips);

    auto *payment = new QComboBox;
    payment->addItems({QStringLiteral("Dinheiro"), QStringLiteral("Pix")});
    layout->addWidget(payment);
    layout->addWidget(divider());

    auto *table = new QTableWidget(3, 3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Produto"), QStringLiteral("Qtd"), QStringLiteral("Total")});
    // These are plain char strings with accented letters, so they are decoded with fromUtf8 below;
    // reading them as Latin-1 would garble "Café".
    const char *rows[][3] = {{"Café expresso", "2", "R$ 11,00"},
                             {"Pão de queijo", "3", "R$ 13,50"},
                             {"Suco de laranja", "1", "R$ 9,90"}};
    // The bounds repeat the 3 by 3 size of both the table and the array, so all of them have to
    // change together. The table takes ownership of the items.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            table->setItem(row, column, new QTableWidgetItem(QString::fromUtf8(rows[row][column])));
    }
    table->verticalHeader()->hide();
    // The first column gets a set width and the last one takes what is left, so the header spans
    // the table.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 160);
    table->setFixedHeight(140);
    layout->addWidget(table);

    auto *notes = new QPlainTextEdit;
    QStringList lines;
    // Thirty lines cannot fit into the 110 pixels set below, so the editor has to scroll and its
    // scroll bar gets drawn too.
    for (int line = 1; line <= 30; ++line)
        lines.append(QStringLiteral("Linha %1 das observações da cozinha").arg(line));
    notes->setPlainText(lines.join(u'\n'));
    notes->setFixedHeight(110);
    layout->addWidget(notes);

    layout->addWidget(textLabel(QStringLiteral("Título grande"), TextRole::titleLarge));
    layout->addWidget(textLabel(QStringLiteral("Texto do corpo em Poppins, tamanho médio."),
                                TextRole::bodyMedium));
    layout->addWidget(textLabel(QStringLiteral("Legenda em texto suave"), TextRole::labelSmall));

    auto *gate = new QFrame;
    setThemeRole(gate, ThemeRole::card);
    auto *gateLayout = new QHBoxLayout(gate);
    // Uses the principal variant on a card, in contrast to the onDarkBlue logos on the app bar and
    // the brand panel.
    gateLayout->addWidget(new PellacordaLogo(45, PellacordaBrandVariant::principal));
    gateLayout->addWidget(
        textLabel(QStringLiteral("Cadastre a empresa para continuar"), TextRole::bodyMedium));
    gateLayout->addStretch();
    layout->addWidget(gate);
    layout->addStretch();
    return column;
}

QWidget *appBar()
{
    auto *bar = new QWidget;
    setThemeRole(bar, ThemeRole::appBar);
    // A height of 64 less the margins of 8 above and below leaves 48, exactly the height of the
    // logo. A lower bar or wider margins would leave too little room for it.
    bar->setFixedHeight(64);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 16, 8);
    auto *logo = new PellacordaLogo(48, PellacordaBrandVariant::onDarkBlue);
    logo->setObjectName(QStringLiteral("sidebar_brand_logo"));
    layout->addWidget(logo);
    auto *symbol = new PellacordaSymbol(32);
    symbol->setObjectName(QStringLiteral("sidebar_brand_symbol"));
    layout->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Ponto de venda"));
    setThemeRole(title, ThemeRole::appBarTitle);
    layout->addWidget(title);
    layout->addStretch();
    return bar;
}

// Puts the parts together: the bar on top, then the brand panel, the card and the controls in a
// row. Ownership of the whole tree ends in the returned window, because adding widgets to its
// nested layouts makes them its descendants.
std::unique_ptr<QWidget> sampleWindow()
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar());
    auto *body = new QHBoxLayout;
    // The margin of 24 at the right and bottom keeps bare page background in that corner, where
    // the test samples a pixel. The left and top stay at 0 so the brand panel touches the window
    // edge and the bar.
    body->setContentsMargins(0, 0, 24, 24);
    body->setSpacing(24);
    body->addWidget(brandPanel());
    auto *card = signInCard();
    card->setFixedWidth(360);
    // The extra layout gives the card its own top margin of 24 without pushing the brand panel
    // down; the controls get the same below.
    auto *cardColumn = new QVBoxLayout;
    cardColumn->setContentsMargins(0, 24, 0, 0);
    cardColumn->addWidget(card);
    body->addLayout(cardColumn);
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(0, 24, 0, 0);
    controls->addWidget(controlsColumn());
    // The controls take all spare width. At 1280 that is 408: 1280 less 440 and 360 for the fixed
    // columns, two gaps of 24 and the right margin of 24.
    body->addLayout(controls, 1);
    layout->addLayout(body, 1);
    window->resize(1280, 860);
    return window;
}

// Tells whether any pixel of the area differs from the background, stopping at the first that
// does. QRect's bottom() and right() are the last pixels inside, hence the inclusive loops. An
// empty area gives false, and the area must lie within the image.
bool drawsOver(const QImage &image, const QRect &area, const QColor &background)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

TEST(ThemeShowcaseTest, DrawsTheSampleWindowInBothThemes)
{
    const QString shots = qEnvironmentVariable("PELLACORDA_THEME_SHOTS");
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        // Has to come before sampleWindow(), which reads the current theme's error colour while
        // building.
        ApplicationTheme::apply(theme);
        const std::unique_ptr<QWidget> window = sampleWindow();
        // Showing the window activates its layouts, so the marks have their final positions when
        // they are measured; pending events are then handled before the picture is taken.
        window->show();
        window->findChild<QLineEdit *>(QStringLiteral("focused_field"))->setFocus();
        QApplication::processEvents();
        const QImage image = window->grab().toImage();

        // Four pixels in from the bottom right corner lies inside the body's margin of 24, where
        // no control can cover the page background.
        EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() - 4), theme.pageBackground);
        for (const char *mark :
             {"login_brand_logo", "sidebar_brand_logo", "sidebar_brand_symbol"}) {
            SCOPED_TRACE(mark);
            const auto *widget = window->findChild<QWidget *>(QLatin1String(mark));
            ASSERT_NE(widget, nullptr);
            // The mark's position is relative to its parent, so it is mapped to the window, whose
            // coordinates the grabbed image shares.
            const QRect area(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
            // A mark that failed to draw would leave only the bar colour here. This covers the
            // brand panel's logo too, as the panel has the same appBar role.
            EXPECT_TRUE(drawsOver(image, area, theme.appBar.background));
        }
        // Pictures are written only on request, so a normal run leaves no files; the folder is
        // created if needed.
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString file = QDir(shots).filePath(
                theme.dark ? QStringLiteral("theme-dark.png") : QStringLiteral("theme-light.png"));
            EXPECT_TRUE(image.save(file)) << qPrintable(file);
        }
    }
    // The applied theme outlives this test, so the light one is put back for those that follow.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda
