/*
 * Drives a CatalogView the way an operator does, by typing, pressing Enter, clicking and choosing
 * tabs, and checks what it then shows. ViewFixture stores five products, opens the view over them
 * and records the id of each picked product. Widgets are found by object name, so renaming one in
 * the view breaks these tests. The view does its loading and searching in queued work, so a test
 * acts, calls settle and only then reads the model, the field or the tabs. The grid and screenshot
 * tests add many more products first.
 */
#include "features/catalog/ui/catalog_view.h"

#include "core/config/preferences_store.h"
#include "features/catalog/application/product_favorites_provider.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/product_card_delegate.h"
#include "features/catalog/ui/touch_catalog_controller.h"
#include "features/catalog/ui/touch_category_bar.h"
#include "support/await_task.h"
#include "support/catalog_provider_fixture.h"
#include "support/preference_files.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace pellacorda {
namespace {

using fixtures::CatalogProviderFixture;
using fixtures::inCategory;

// Products and categories are stored before the view is shown, and its first load is still queued
// when the constructor returns. A test can therefore add products or choose a presentation before
// its first settle.
struct ViewFixture
{
    ViewFixture()
    {
        const auto code = [](const char *barcode, const char *code, const char *brand) {
            // Captures by value because the returned function runs after these parameters are
            // gone; the pointers are to string literals and stay valid. The last argument becomes
            // the category.
            return [=](ProductFields &f) {
                f.barcode = QString::fromUtf8(barcode);
                f.code = QString::fromUtf8(code);
                f.category = QString::fromUtf8(brand);
            };
        };
        // The two paints share code 55 and have no barcode, which gives an exact code with two
        // owners. Their category is written in two ways, with other case and with spaces, and both
        // must count as Geral.
        catalog.store({
            {"cafe", "Café Torrado 500g", code("7891", "10", "Mercearia")},
            {"suco", "Suco de Uva 1L", code("7892", "11", "Bebidas")},
            {"tinta1", "Tinta Azul", code("", "55", "geral")},
            {"tinta2", "Tinta Preta", code("", "55", " GERAL ")},
            {"queijo", "Queijo Minas",
             [](ProductFields &f) {
                 f.unit = QStringLiteral("KG");
                 f.stock = 2.5;
                 f.barcode = QStringLiteral("2001");
             }},
        });
        // Geral is made visible like the others, so its absence from the tabs later on cannot come
        // from being hidden.
        for (const char *name : {"Mercearia", "Bebidas", "Geral"}) {
            catalog.repository().createCategory(QString::fromUtf8(name));
            catalog.repository().setCategoryVisibility(QString::fromUtf8(name), true);
        }
        view.resize(900, 640);
        view.show();
    }

    // Lets the view's queued work (its first load, searches, lookups) run to the end.
    void settle()
    {
        // Several short waits and not one, because a finished step can queue the next.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(5);
    }

    QLineEdit &search()
    {
        return *view.findChild<QLineEdit *>(QStringLiteral("catalog_search_field"));
    }
    // Ids in the order of the model's rows, so the position of an id in this list is also its row
    // number.
    QStringList shownIds()
    {
        QStringList ids;
        for (int row = 0; row < view.model().rowCount(); ++row)
            ids.append(view.model().productAt(row)->id());
        return ids;
    }
    // The text counts only while the label is visible; a hidden label reads as no message whatever
    // it still holds.
    QString emptyMessage()
    {
        auto *label = view.findChild<QLabel *>(QStringLiteral("empty_catalog_message"));
        return label->isVisible() ? label->text() : QString();
    }

    CatalogProviderFixture catalog;
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    PreferencesProductFavoritesStore favorites{preferences};
    QStringList picked;
    // Makes the pick callback throw, as a sale that cannot take products at the moment would.
    bool refuse = false;
    // Declared last on purpose: the view is built from the members above and its callback uses
    // picked and refuse, so it must be created after them and destroyed before them.
    CatalogView view{catalog.provider(), favorites, nullptr, [this](const Product &product) {
                         if (refuse)
                             throw StateError(QStringLiteral("Venda em processamento."));
                         picked.append(product.id());
                     }};
};

TEST(CatalogViewTest, EnterPicksTheOneExactCodeOrShowsTheMatches)
{
    ViewFixture fixture;
    fixture.view.setPresentation(CatalogPresentation::supermarket);
    fixture.settle();
    EXPECT_TRUE(fixture.catalog.provider().bestSellingFirst());

    struct Row
    {
        const char *name;
        QString typed;
        // Ids the callback must have received for this row, in order.
        QStringList picked;
        QString fieldAfter;
        QStringList shown;
    };
    const Row rows[] = {
        {"a unique barcode is picked and the field emptied",
         QStringLiteral("7892"),
         {"suco"},
         {},
         {"cafe", "queijo", "suco", "tinta1", "tinta2"}},
        {"a code two products share shows both",
         QStringLiteral("55"),
         {},
         QStringLiteral("55"),
         {"tinta1", "tinta2"}},
        {"only spaces do nothing",
         QStringLiteral("   "),
         {},
         QStringLiteral("   "),
         {"cafe", "queijo", "suco", "tinta1", "tinta2"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must start from an empty field and the whole catalog. Otherwise the 55 left
        // standing by the second row would still narrow the list in the third.
        fixture.search().setText(QString());
        fixture.view.findChild<QWidget *>(QStringLiteral("clear_search_button"));
        fixture.catalog.provider().clearSearch();
        fixture.settle();
        // Cleared after settling, so a late pick from the work before cannot count for this row.
        fixture.picked.clear();
        fixture.search().setText(row.typed);
        QTest::keyClick(&fixture.search(), Qt::Key_Return);
        QTest::keyClick(&fixture.search(), Qt::Key_Enter); // a second Enter while looking up
        fixture.settle();
        // Both Enters arrive before the lookup has run, so a single suco here also shows that the
        // second one did not pick again.
        EXPECT_EQ(fixture.picked, row.picked);
        EXPECT_EQ(fixture.search().text(), row.fieldAfter);
        QStringList shown = fixture.shownIds();
        // Compares which products are shown and not their order, so the expected lists are in
        // alphabetical order.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, row.shown);
    }

    // The barcode 7891 belongs to cafe alone, so a pick is tried and the callback refuses it. The
    // text has to stay so the operator can try again.
    fixture.refuse = true;
    fixture.search().setText(QStringLiteral("7891"));
    QTest::keyClick(&fixture.search(), Qt::Key_Return);
    fixture.settle();
    EXPECT_EQ(fixture.search().text(), QStringLiteral("7891")) << "a refused pick keeps the text";
}

TEST(CatalogViewTest, TheSupermarketTableShowsStockByUnit)
{
    ViewFixture fixture;
    fixture.view.setPresentation(CatalogPresentation::supermarket);
    fixture.settle();
    CatalogProductModel &model = fixture.view.model();
    // Rows are looked up by id, since the test does not fix the order in which the products come.
    const int queijo = int(fixture.shownIds().indexOf(QStringLiteral("queijo")));
    const int cafe = int(fixture.shownIds().indexOf(QStringLiteral("cafe")));
    // A KG product shows three decimals, 2.5 as 2,500, while the coffee's count has none. The
    // fixture sets no stock or price for the coffee, so 12 and 25,90 are the defaults of the
    // support fixture.
    EXPECT_EQ(model.index(queijo, CatalogProductModel::stockColumn).data().toString(),
              QStringLiteral("2,500"));
    EXPECT_EQ(model.index(cafe, CatalogProductModel::stockColumn).data().toString(),
              QStringLiteral("12"));
    EXPECT_EQ(model.index(cafe, CatalogProductModel::priceColumn).data().toString(),
              QStringLiteral("R$ 25,90"));
    EXPECT_EQ(model.index(cafe, 0).data(CatalogProductModel::pickIdRole).toString(),
              QStringLiteral("add_to_cart_cafe"));
    auto *table = fixture.view.findChild<QTableView *>(QStringLiteral("supermarket_product_table"));
    ASSERT_TRUE(table->isVisible());
    // visualRect is in viewport coordinates, so the click is sent to the viewport and not to the
    // table. One click on a plain cell of the row is enough to pick.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model.index(cafe, 1)).center());
    EXPECT_EQ(fixture.picked, QStringList({"cafe"}));
}

TEST(CatalogViewTest, TabsFavouritesAndTyping)
{
    ViewFixture fixture;
    fixture.view.setPresentation(CatalogPresentation::touch);
    fixture.view.setIdentity({QStringLiteral("u1"), QStringLiteral("ana@loja.com"), {}});
    fixture.settle();
    auto *bar = fixture.view.findChild<TouchCategoryBar *>(QStringLiteral("touch_category_bar"));
    // Brackets mark the chosen tab. The two fixed tabs come first and the categories follow
    // alphabetically, although Mercearia was created before Bebidas.
    EXPECT_EQ(bar->tabTexts(), QStringList({"[Todos]", "Favoritos", "Bebidas", "Mercearia"}))
        << "Geral gets no tab";

    ASSERT_TRUE(fixture.view.favorites().toggle(QStringLiteral("suco")));
    // The search text is set and the tab chosen with no settle between, so the search may still be
    // waiting when the tab changes. The tab must win: the field is emptied and the late search may
    // not replace the favourites.
    fixture.search().setText(QStringLiteral("café"));
    fixture.view.controller().selectFavorites();
    fixture.settle();
    EXPECT_EQ(fixture.search().text(), QString()) << "a tab choice empties the field";
    EXPECT_EQ(fixture.shownIds(), QStringList({"suco"}));
    EXPECT_EQ(bar->tabTexts().at(1), QStringLiteral("[Favoritos]"));

    // Typing while Favoritos is open leaves that tab. Neither paint is a favourite, so both appear
    // only if the search covers the whole catalog.
    QTest::keyClicks(&fixture.search(), QStringLiteral("tinta"));
    fixture.settle();
    EXPECT_EQ(fixture.view.controller().panel(), TouchCatalogPanel::products);
    EXPECT_EQ(fixture.shownIds(), QStringList({"tinta1", "tinta2"}));
    EXPECT_EQ(bar->tabTexts().first(), QStringLiteral("[Todos]"));

    fixture.view.controller().selectCategory(QStringLiteral("Bebidas"));
    fixture.settle();
    EXPECT_EQ(fixture.shownIds(), QStringList({"suco"}));
    EXPECT_EQ(bar->tabTexts().at(2), QStringLiteral("[Bebidas]"));
    // The favourites are open again when the only one is removed, so the list must empty itself
    // while shown and explain why.
    fixture.view.controller().selectFavorites();
    fixture.view.favorites().toggle(QStringLiteral("suco"));
    fixture.settle();
    EXPECT_EQ(fixture.emptyMessage(), QStringLiteral("Nenhum produto favorito"));
}

TEST(CatalogViewTest, TheStarsTooltipSaysWhatPressingItDoes)
{
    ViewFixture fixture;
    fixture.view.setPresentation(CatalogPresentation::touch);
    fixture.view.setIdentity({QStringLiteral("u1"), QStringLiteral("ana@loja.com"), {}});
    fixture.settle();
    ASSERT_TRUE(fixture.view.favorites().toggle(QStringLiteral("suco")));
    auto *list = fixture.view.findChild<QListView *>(QStringLiteral("catalog_list"));
    ASSERT_TRUE(list && list->isVisible());

    struct Row
    {
        const char *name;
        const char *id;
        QString tooltip;
    };
    const Row rows[] = {
        {"a favourite", "suco", QStringLiteral("Remover dos favoritos")},
        {"any other product", "cafe", QStringLiteral("Marcar favorito")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QModelIndex index =
            fixture.view.model().index(int(fixture.shownIds().indexOf(QLatin1String(row.id))), 0);
        // The star's place is computed from the card's rectangle by the same function the delegate
        // offers, so the test keeps working when the card's layout changes.
        const QPoint star = ProductCardDelegate::starRect(list->visualRect(index)).center();
        // The event is sent directly, without waiting for a real hover. It carries the point
        // twice, in viewport and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, star, list->viewport()->mapToGlobal(star));
        QApplication::sendEvent(list->viewport(), &hover);
        EXPECT_EQ(QToolTip::text(), row.tooltip);
        // Dismissed so that the text of this row is not taken for the answer of the next.
        QToolTip::hideText();
    }
}

TEST(CatalogViewTest, CategoryIconsFollowWordsInTheName)
{
    struct Row
    {
        const char *name;
        CategoryIcon icon;
    };
    // Case and accents vary on purpose. PÃO DE QUEIJO must give bakery although it also names a
    // cheese, and a name with no known word, such as Ferragens, falls back to generic.
    const Row rows[] = {
        {"Bebidas Geladas", CategoryIcon::drink}, {"PÃO DE QUEIJO", CategoryIcon::bakery},
        {"Açougue", CategoryIcon::meal},          {"Hortifruti", CategoryIcon::leaf},
        {"Laticínios", CategoryIcon::egg},        {"Limpeza", CategoryIcon::cleaning},
        {"Doces e Bolos", CategoryIcon::bakery},  {"Mercearia", CategoryIcon::food},
        {"Ferragens", CategoryIcon::generic},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(categoryIconFor(QString::fromUtf8(row.name)), row.icon);
    }
}

TEST(CatalogViewTest, TheGridFillsItsRowsWhenTheScrollBarComesOrGoes)
{
    ViewFixture fixture;
    // With the five from the fixture this makes 45 products, more than the window can show at
    // once, so the grid needs its scroll bar. They are saved before the first settle, in time for
    // the queued first load.
    for (int i = 0; i < 40; ++i)
        fixture.catalog.repository().saveProduct(fixtures::catalogProduct(
            QStringLiteral("p%1").arg(i), QStringLiteral("Pacote %1").arg(i)));
    fixture.view.resize(1000, 640);
    fixture.view.setPresentation(CatalogPresentation::touch);
    fixture.settle();
    auto *grid = fixture.view.findChild<QListView *>(QStringLiteral("catalog_list"));
    // The cards of a row share the whole width: no strip as wide as a column is left empty.
    const auto expectFullRows = [&](const char *when) {
        SCOPED_TRACE(when);
        // Cards of one row share the same top, so counting until the top changes gives the number
        // of columns.
        const int top = grid->visualRect(grid->model()->index(0, 0)).top();
        int inFirstRow = 0;
        while (inFirstRow < grid->model()->rowCount() &&
               grid->visualRect(grid->model()->index(inFirstRow, 0)).top() == top)
            ++inFirstRow;
        const int width = grid->viewport()->width();
        EXPECT_LE(inFirstRow * grid->gridSize().width(), width);
        // Dividing the width among n cards in whole pixels leaves fewer than n over. With 983
        // pixels and 4 cards, each is 245 wide and 3 pixels remain; a larger rest would mean the
        // cards were sized for another width.
        EXPECT_LE(width - inFirstRow * grid->gridSize().width(), inFirstRow)
            << inFirstRow << " cards of " << grid->gridSize().width() << " in " << width;
    };
    expectFullRows("first shown");

    // One match needs no scroll bar; the whole catalog again brings it back.
    QTest::keyClicks(&fixture.search(), QStringLiteral("Pacote 7"));
    fixture.settle();
    ASSERT_EQ(fixture.view.model().rowCount(), 1);
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    QTest::mouseClick(fixture.view.findChild<QWidget *>(QStringLiteral("clear_search_button")),
                      Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    // The returned scroll bar narrows the viewport, so the card width has to be worked out again.
    expectFullRows("after the search was cleared");
}

TEST(CatalogViewTest, ShowsAFewHundredProductsInEveryPresentation)
{
    ViewFixture fixture;
    const char *words[] = {"Arroz", "Feijão", "Café", "Leite", "Biscoito", "Refrigerante", "Sabão"};
    for (int i = 0; i < 300; ++i) {
        fixture.catalog.repository().saveProduct(fixtures::catalogProduct(
            QStringLiteral("n%1").arg(i),
            QStringLiteral("%1 Marca %2 %3g")
                .arg(QString::fromUtf8(words[i % 7]))
                .arg(i)
                .arg(i * 5 % 900),
            [i](ProductFields &f) {
                // Pads the number to ten digits after 789, which makes thirteen characters and a
                // different barcode for each product: 7 gives 7890000000007.
                f.barcode = QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0'));
                f.price = 2.5 + i % 40;
                f.category = i % 2 ? QStringLiteral("Mercearia") : QStringLiteral("Bebidas");
            }));
    }
    fixture.view.resize(1000, 700);
    fixture.view.setPresentation(CatalogPresentation::touch);
    fixture.view.setIdentity({QStringLiteral("u1"), QStringLiteral("ana@loja.com"), {}});
    fixture.settle();
    fixture.view.favorites().toggle(QStringLiteral("n1"));
    // The 300 saved here and the five from the fixture.
    EXPECT_EQ(fixture.view.model().rowCount(), 305);
    EXPECT_TRUE(fixtures::saveScreenshot(fixture.view, QStringLiteral("catalog_panel_grid.png")));
    // The toggle is looked up as a plain QWidget, which has no click function, so the slot is
    // called by its name. One click turns the grid into the list.
    fixture.view.findChild<QWidget *>(QStringLiteral("catalog_view_toggle"))
        ->metaObject()
        ->invokeMethod(fixture.view.findChild<QWidget *>(QStringLiteral("catalog_view_toggle")),
                       "click");
    fixture.settle();
    EXPECT_TRUE(fixture.view.isListView());
    EXPECT_TRUE(fixtures::saveScreenshot(fixture.view, QStringLiteral("catalog_panel_list.png")));
    fixture.view.setPresentation(CatalogPresentation::supermarket);
    fixture.settle();
    EXPECT_TRUE(fixtures::saveScreenshot(fixture.view, QStringLiteral("catalog_panel_table.png")));
}

} // namespace
} // namespace pellacorda
