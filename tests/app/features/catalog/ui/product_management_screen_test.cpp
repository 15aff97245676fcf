/*
 * Drives the product management screen and the category settings dialog through their widgets and
 * providers, and compares the rows they show with exact lists. ScreenFixture stores four products
 * in a catalog fixture and shows a screen on top of it; the tests then type, click or call a
 * provider. Work that runs on the event loop is given time by settle() or waited for with
 * awaitTask(), so one of the two has to stand between an action and the check of its result.
 * Products saved straight through the repository reach the table only after a reload. Some tests
 * also save screenshots and check geometry.
 */
#include "features/catalog/ui/product_management_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/application/product_management_provider.h"
#include "features/catalog/ui/category_settings_dialog.h"
#include "features/catalog/ui/management_product_model.h"
#include "support/await_task.h"
#include "support/catalog_provider_fixture.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::CatalogProviderFixture;
using fixtures::SessionOperator;

// Runs the event loop in six short waits, about 30 ms in all, so that work which yields and
// resumes several times can finish. It waits for no particular condition; use awaitTask() where
// there is a task to wait for.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QTest::qWait(5);
}

struct ScreenFixture
{
    explicit ScreenFixture(SessionOperator who = SessionOperator::administrator) : catalog(who)
    {
        // Builds the function that fills in a product's fields. The returned lambda copies the
        // two-level captures by value, and the char pointers stay valid because the callers pass
        // string literals.
        const auto fiscal = [](const char *code, const char *cfop, const char *brand,
                               double stock) {
            return [=](ProductFields &f) {
                f.code = QString::fromUtf8(code);
                f.cfop = QString::fromUtf8(cfop);
                f.category = QString::fromUtf8(brand);
                f.stock = stock;
                // Comparing doubles with == works here because 2.5 is exact in binary and comes
                // straight from the literal below. Only Leite gets KG.
                f.unit = stock == 2.5 ? QStringLiteral("KG") : QStringLiteral("UN");
            };
        };
        // The codes are chosen so that order shows: sorted as numbers they run 1, 2, 3, 10, while
        // as text "10" would come before "2". Sal has a blank category and no stock, and Velho is
        // the one inactive product.
        catalog.store({
            {"cafe", "Café", fiscal("10", "5102", "Mercearia", 3)},
            {"leite", "Leite", fiscal("2", "5405", "Laticínios", 2.5)},
            {"sal", "Sal", fiscal("3", "5102", "", 0)},
            {"velho", "Velho",
             [](ProductFields &f) {
                 f.code = QStringLiteral("1");
                 f.isActive = false;
             }},
        });
        screen.resize(1100, 640);
        screen.show();
        settle();
    }

    // Gives one string per table row, in table order, made of the product id and the text of the
    // stock cell, such as "leite 2.5". Comparing the whole list checks filtering, sorting and
    // stock formatting together.
    QStringList listed()
    {
        QStringList rows;
        ManagementProductModel &model = screen.model();
        for (int row = 0; row < model.rowCount(); ++row)
            rows.append(model.productAt(row)->id() + u' ' +
                        model.index(row, ManagementProductModel::stockColumn).data().toString());
        return rows;
    }
    // Looks a widget up by its object name and type, with line edits as the default type. The
    // result is null if either does not match, so renaming a widget in the screen means changing
    // the names used here.
    template <class T = QLineEdit> T *find(const char *name)
    {
        return screen.findChild<T *>(QString::fromLatin1(name));
    }

    // Must stay declared before the screen: members are built in this order and destroyed in
    // reverse, so the provider exists for as long as the screen uses it.
    CatalogProviderFixture catalog;
    ProductManagementScreen screen{catalog.provider(), {}};
};

TEST(ProductManagementScreenTest, FiltersNarrowTheTable)
{
    ScreenFixture fixture;
    // Numeric order by code: 2, 3, 10. Velho is missing because inactive products are not listed
    // by default.
    EXPECT_EQ(fixture.listed(), QStringList({"leite 2.5", "sal 0.0", "cafe 3.0"}));
    EXPECT_EQ(fixture.find<QLabel>("products_count")->text(),
              QStringLiteral("3 itens encontrados"));

    // Sent as key presses because setText() would bypass a line edit's validator. The "a" is
    // dropped, leaving "51", which matches the start of 5102 (Sal and Café) but not 5405 (Leite).
    QTest::keyClicks(fixture.find("products_cfop_filter"), QStringLiteral("5a1"));
    settle();
    EXPECT_EQ(fixture.find("products_cfop_filter")->text(), QStringLiteral("51"))
        << "letters cannot be typed";
    EXPECT_EQ(fixture.listed(), QStringList({"sal 0.0", "cafe 3.0"}));
    fixture.find("products_cfop_filter")->clear();

    auto *category = fixture.find<QComboBox>("products_category_filter");
    settle();
    const int geral = category->findText(QStringLiteral("Geral"));
    // findText() gives -1 for a missing entry, and entry 0 is the one used below to lift the
    // filter, so a real category has to sit above 0.
    ASSERT_GT(geral, 0);
    category->setCurrentIndex(geral);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex(), so the signal
    // is raised by hand.
    Q_EMIT category->activated(geral);
    settle();
    EXPECT_EQ(fixture.listed(), QStringList({"sal 0.0"})) << "a blank category counts as Geral";
    Q_EMIT category->activated(0);
    settle();

    // The chip switches to inactive products instead of adding them to the active ones: Velho is
    // left alone in the list. Its stock of 12.0 is not set above and comes from the product
    // fixture's default.
    fixture.find<QPushButton>("inactive_products_chip")->click();
    settle();
    EXPECT_EQ(fixture.listed(), QStringList({"velho 12.0"}));
    EXPECT_EQ(fixture.find<QLabel>("products_count")->text(),
              QStringLiteral("1 itens encontrados"));
    fixture.find("products_search_field")->setText(QStringLiteral("nada"));
    settle();
    EXPECT_TRUE(fixture.find<QLabel>("products_empty_message")->isVisible());
    EXPECT_EQ(fixture.find<QLabel>("products_empty_message")->text(),
              QStringLiteral("Nenhum produto encontrado."));
}

TEST(ProductManagementScreenTest, AnOperatorWhoMayNotAdministerSeesWhy)
{
    ScreenFixture fixture(SessionOperator::salesperson);
    EXPECT_TRUE(fixture.listed().isEmpty());
    EXPECT_EQ(fixture.find<QLabel>("products_error_text")->text(),
              QStringLiteral("Não foi possível carregar os produtos: Acesso permitido "
                             "somente a administradores."));
}

TEST(ProductManagementScreenTest, ClosingTheFormReloadsTheList)
{
    ScreenFixture fixture;
    // The call returns while the form is still open, which lets the test change the repository
    // behind it before closing it.
    ProductFormDialog *form = fixture.screen.openProductForm(
        fixture.catalog.repository().getProductById(QStringLiteral("cafe")));
    settle();
    // Written elsewhere meanwhile: the list shows it once the form is closed.
    fixture.catalog.repository().saveProduct(fixtures::catalogProduct(
        QStringLiteral("novo"), QStringLiteral("Novo"), [](ProductFields &f) { f.code = "4"; }));
    form->reject();
    settle();
    // Novo has code 4, so it lands between Sal (3) and Café (10).
    EXPECT_EQ(fixture.listed(), QStringList({"leite 2.5", "sal 0.0", "novo 12.0", "cafe 3.0"}));
}

TEST(ProductManagementScreenTest, CategorySettingsChangeOneThingAtATime)
{
    ScreenFixture fixture;
    CategorySettingsDialog dialog(fixture.catalog.provider());
    settle();
    // Parentheses mark a category that is not visible; making Mercearia visible below removes
    // them. Geral is listed although no product names it, as Sal's category is blank.
    EXPECT_EQ(dialog.rows(), QStringList({"(Geral)", "(Laticínios)", "(Mercearia)"}));
    awaitTask(dialog.addCategory(QStringLiteral(" mercearia ")));
    EXPECT_EQ(dialog.rows(), QStringList({"(Geral)", "(Laticínios)", "(Mercearia)"}));
    EXPECT_EQ(dialog.errorText(), QString()) << "a known name in another case is no error";
    awaitTask(dialog.setVisible(QStringLiteral("Mercearia"), true));
    awaitTask(dialog.rename(QStringLiteral("Laticínios"), QStringLiteral("Frios")));
    // The renamed category stays hidden and moves to its new place in the alphabet.
    EXPECT_EQ(dialog.rows(), QStringList({"(Frios)", "(Geral)", "Mercearia"}));
    // Geral already exists, so this rename is refused with an error and Mercearia keeps its name,
    // which the removal below relies on.
    awaitTask(dialog.rename(QStringLiteral("Mercearia"), QStringLiteral("Geral")));
    EXPECT_TRUE(
        dialog.errorText().startsWith(QStringLiteral("Não foi possível salvar a categoria: ")))
        << dialog.errorText().toStdString();
    awaitTask(dialog.remove(QStringLiteral("Mercearia")));
    EXPECT_EQ(dialog.rows(), QStringList({"(Frios)", "(Geral)"}));

    // Only Geral offers no rename or removal.
    int renames = 0;
    for (QToolButton *button : dialog.findChildren<QToolButton *>())
        renames +=
            button->isVisibleTo(&dialog) && button->toolTip().startsWith(QStringLiteral("Editar "))
                ? 1
                : 0;
    EXPECT_EQ(renames, 1);
}

TEST(ProductManagementScreenTest, AClickOnACategorysRowFlipsItsVisibilityOnce)
{
    ScreenFixture fixture;
    CategorySettingsDialog dialog(fixture.catalog.provider());
    dialog.show();
    settle();
    // Where the operator clicks on a row: its subtitle, its name, or the check box itself.
    const auto partOf = [&dialog](const QString &category, const QString &part) -> QWidget * {
        auto *row = dialog.findChild<QWidget *>(QStringLiteral("category_row_") + category);
        if (!row)
            return nullptr;
        if (part == QStringLiteral("box"))
            return row->findChild<QCheckBox *>();
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (label->text() == part)
                return label;
        }
        return row;
    };
    // The expected rows build on one another: each entry is the state after its own click and
    // those before it. Mercearia is switched on by its subtitle and off again by its name, so the
    // third list shows it hidden.
    const struct
    {
        const char *category;
        const char *part;
        QStringList rows;
    } clicks[] = {
        {"Mercearia", "Exibir no PDV", {"(Geral)", "(Laticínios)", "Mercearia"}},
        {"Mercearia", "Mercearia", {"(Geral)", "(Laticínios)", "(Mercearia)"}},
        {"Laticínios", "box", {"(Geral)", "Laticínios", "(Mercearia)"}},
        {"Geral", "the row's empty room", {"Geral", "Laticínios", "(Mercearia)"}},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(std::string(click.category) + " / " + click.part);
        QWidget *target = partOf(QString::fromUtf8(click.category), QString::fromUtf8(click.part));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        // Waits up to two seconds for the dialog to be idle and the list to match. A click that
        // flipped the box twice would end on the list from before the click.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !dialog.isBusy() && dialog.rows() == click.rows; }, 2000))
            << dialog.rows().join(u' ').toStdString();
    }
}

// A pasted name of 300 characters: every row keeps its buttons in view, and the removal asks
// about the name shortened, inside the screen.
TEST(ProductManagementScreenTest, ALongCategoryNameIsElided)
{
    ScreenFixture fixture;
    const QString longName = QString(300, u'W');
    awaitTask(fixture.catalog.provider().addCategory(longName));
    CategorySettingsDialog dialog(fixture.catalog.provider());
    dialog.show();
    settle();
    ASSERT_TRUE(dialog.rows().contains(u'(' + longName + u')'));

    const QWidget *viewport = dialog.findChild<QScrollArea *>()->viewport();
    QToolButton *removeLong = nullptr;
    for (QToolButton *button : dialog.findChildren<QToolButton *>()) {
        if (!button->isVisibleTo(&dialog))
            continue;
        SCOPED_TRACE(button->toolTip().left(40).toStdString());
        // Maps the button's corner into the viewport's coordinates, so that a button pushed out
        // sideways by the long name falls outside the viewport's rectangle.
        const QRect inViewport(button->mapTo(viewport, QPoint(0, 0)), button->size());
        EXPECT_TRUE(viewport->rect().contains(inViewport)) << inViewport.x();
        // The tooltip carries the full name even where the row shortens it, so it identifies the
        // right button.
        if (button->toolTip() == QStringLiteral("Remover ") + longName)
            removeLong = button;
    }
    ASSERT_NE(removeLong, nullptr);
    EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("category_settings_long.png")));

    QString question;
    QRect confirmation;
    bool buttonsInside = false;
    // Has to be scheduled before the click, because the confirmation is modal and click() returns
    // only once it is closed. The timer fires inside the box's own event loop, records what is
    // needed and rejects the box. The ASSERT leaves only this lambda; the variables then keep
    // their starting values and the checks below fail.
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->text();
        confirmation = box->frameGeometry();
        buttonsInside = true;
        for (QAbstractButton *button : box->buttons())
            buttonsInside =
                buttonsInside &&
                box->rect().contains(QRect(button->mapTo(box, QPoint(0, 0)), button->size()));
        fixtures::saveScreenshot(*box, QStringLiteral("category_remove_long.png"));
        box->reject();
    });
    removeLong->click();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Deseja realmente excluir a categoria WWW")));
    // The ellipsis directly before the question mark shows that the name was cut while the
    // sentence around it stayed whole.
    EXPECT_TRUE(question.contains(QStringLiteral("…?"))) << question.toStdString();
    // Both rectangles are in global coordinates, and the frame geometry includes the window's
    // title bar and borders.
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(confirmation))
        << confirmation.width();
    EXPECT_TRUE(buttonsInside);
    EXPECT_TRUE(dialog.rows().contains(u'(' + longName + u')')) << "cancelled, nothing removed";
}

TEST(ProductManagementScreenTest, ADroppedCategoryFilterIsClearedOnReload)
{
    ScreenFixture fixture;
    awaitTask(fixture.screen.provider().selectCategory(QStringLiteral("Mercearia")));
    EXPECT_EQ(fixture.listed(), QStringList({"cafe 3.0"}));
    // Deleted through the catalog provider while the screen's own provider still filters by it.
    // The reload has to notice that the category is gone and drop the filter; Café itself remains,
    // so three products are listed again.
    awaitTask(fixture.catalog.provider().deleteCategory(QStringLiteral("Mercearia")));
    awaitTask(fixture.screen.provider().reload());
    EXPECT_EQ(fixture.screen.provider().selectedCategory(), std::nullopt);
    EXPECT_EQ(fixture.listed().size(), 3);
}

TEST(ProductManagementScreenTest, DeletingTheScreenWhileAReloadWaitsIsHarmless)
{
    // Built without ScreenFixture so that the screen can be deleted midway while the catalog lives
    // on until the end of the test.
    CatalogProviderFixture catalog;
    catalog.store({{"cafe", "Café"}});
    auto *screen = new ProductManagementScreen(catalog.provider(), {});
    screen->show();
    settle();
    // Each keystroke starts a reload that first yields to the event loop.
    QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("products_search_field")),
                     QStringLiteral("pr"));
    // No settle() may come between the typing and this line, or the reloads would already be over
    // and nothing would be left waiting.
    delete screen;
    // The waiting reloads resume here; one that touched the freed provider fails under the
    // address sanitizer.
    settle();
}

// On a large and a small screen, in both themes: the name column takes the width, the actions
// column fits its button, the category list shows its last item whole.
TEST(ProductManagementScreenTest, TheTableAndTheCategoryListUseTheirRoom)
{
    // The theme belongs to the whole application, so it is applied before each screen is built and
    // set back to light after the loops for the tests that follow.
    for (const bool dark : {false, true}) {
        ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
            SCOPED_TRACE(size.width());
            ScreenFixture fixture;
            // Twelve categories on top of those from the products make the list long enough for
            // its last entry to be at risk of being cut off. They are added through the catalog
            // provider, so the screen needs the reload below to pick them up.
            for (int i = 1; i <= 12; ++i)
                awaitTask(
                    fixture.catalog.provider().addCategory(QStringLiteral("Seção %1").arg(i)));
            awaitTask(fixture.screen.provider().reload());
            fixture.screen.resize(size);
            settle();
            // Keeps the pictures of the four runs apart, for example "products-dark-1366x768.png".
            const QString suffix = QStringLiteral("%1-%2x%3.png")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(size.width())
                                       .arg(size.height());
            EXPECT_TRUE(
                fixtures::saveScreenshot(fixture.screen, QStringLiteral("products-") + suffix));
            auto *table = fixture.screen.findChild<QTableView *>(QStringLiteral("products_table"));
            const QHeaderView *header = table->horizontalHeader();
            for (int column = 0; column < header->count(); ++column) {
                if (column != ManagementProductModel::nameColumn) {
                    EXPECT_GT(header->sectionSize(ManagementProductModel::nameColumn),
                              header->sectionSize(column))
                        << column;
                }
            }
            const int actions = header->sectionSize(ManagementProductModel::actionsColumn);
            // Allows some slack over the header's own size hint, but catches an actions column
            // that stretches to take up spare width.
            EXPECT_LE(actions, 2 * header->sectionSizeHint(ManagementProductModel::actionsColumn));

            auto *categories =
                fixture.screen.findChild<QComboBox *>(QStringLiteral("products_category_filter"));
            categories->showPopup();
            settle();
            QAbstractItemView *list = categories->view();
            const QModelIndex lastItem = list->model()->index(categories->count() - 1, 0);
            list->scrollTo(lastItem);
            settle();
            const QRect last = list->visualRect(lastItem);
            // visualRect() is in viewport coordinates, so the item is whole when its top is not
            // negative and its bottom does not pass the viewport's.
            EXPECT_LE(last.bottom(), list->viewport()->rect().bottom());
            EXPECT_GE(last.top(), 0);
            // The popup is a top-level window of its own and would not appear in a picture of the
            // screen.
            EXPECT_TRUE(fixtures::saveScreenshot(*list->window(),
                                                 QStringLiteral("products-categories-") + suffix));
            categories->hidePopup();
        }
    }
    ApplicationTheme::apply(AppTheme::lightTheme());
}

TEST(ProductManagementScreenTest, Screenshots)
{
    ScreenFixture fixture;
    // Enough rows to overflow the table, with varied values: number 7, for instance, costs 24.5
    // and has a stock of 0, since the stock runs from 0 to 6 and starts over.
    for (int i = 0; i < 40; ++i)
        fixture.catalog.repository().saveProduct(fixtures::catalogProduct(
            QStringLiteral("x%1").arg(i), QStringLiteral("Produto de exemplo número %1").arg(i),
            [i](ProductFields &f) {
                f.price = 3.5 * i;
                f.stock = i % 7;
            }));
    awaitTask(fixture.screen.provider().reload());
    settle();
    EXPECT_TRUE(fixtures::saveScreenshot(fixture.screen, QStringLiteral("product_management.png")));
    CategorySettingsDialog dialog(fixture.catalog.provider());
    dialog.show();
    settle();
    EXPECT_TRUE(fixtures::saveScreenshot(dialog, QStringLiteral("category_settings.png")));
}

} // namespace
} // namespace pellacorda
