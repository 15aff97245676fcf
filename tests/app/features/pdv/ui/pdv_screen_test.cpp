/*
 * Runs the sale screen through real clicks, keys and scanned codes, and checks what it shows
 * against the cart and, for whole sales, against the rows in the database. A test prepares
 * products, cart, settings or session first, then builds the screen, acts on it and lets the event
 * loop settle before looking. Table-driven tests make a new fixture for each row, so no cart or
 * dialog carries over. A second fixture adds the after-sale catalog reload and helpers that read
 * the stored sale.
 */
#include "core/widgets/snack_bar.h"
#include "features/catalog/ui/catalog_product_model.h"
#include "features/catalog/ui/catalog_view.h"
#include "features/catalog/ui/product_card_delegate.h"
#include "features/pdv/ui/pdv_screen.h"
#include "support/connecting_cloud_session.h"
#include "support/pdv_screen_fixture.h"
#include "support/screenshots.h"

#include <QPushButton>
#include <QTabWidget>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::PdvScreenFixture;

void soldByKilo(ProductFields &fields)
{
    fields.unit = QStringLiteral("KG");
}

// A screen with an arroz (25,90 UN, cost 18,50), a queijo by the kilo (40,00) and a refrigerante
// sold wholesale at 8,00 from 3 units (10,00 each).
class Counter : public PdvScreenFixture
{
public:
    // Member initializers run after the base fixture is constructed and before the test body, so
    // the products are stored before build() shows the catalog.
    Product arroz = storeProduct("arroz", "Arroz 5kg", "7891", 25.90);
    Product queijo = storeProduct("queijo", "Queijo Minas", "2001", 40.00, soldByKilo);
    Product refri = storeProduct("refri", "Refrigerante 2L", "7893", 10.00, [](ProductFields &f) {
        f.wholesalePrice = 8.00;
        f.wholesaleMinQuantity = 3;
    });

    // The dialog shown over the window, modal or one that a click outside closes.
    QDialog *openDialog()
    {
        // The search goes through the window's whole object tree. A dialog that is closed but not
        // yet deleted is still found there, hence the visibility check.
        for (QDialog *dialog : window.findChildren<QDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

TEST(PdvScreenTest, AnEmptyCartSaysSoAndOffersNothing)
{
    Counter f;
    f.build();
    EXPECT_TRUE(f.find(QStringLiteral("empty_cart_message"))->isVisible());
    EXPECT_EQ(f.text(QStringLiteral("cart_title")), QStringLiteral("Pedido (0 itens)"));
    for (const char *button : {"clear_cart_button", "apply_discount_button", "checkout_button"})
        EXPECT_FALSE(f.find(QLatin1String(button))->isEnabled()) << button;
    // The shortcut has to respect the empty cart by itself, as it does not go through the disabled
    // button.
    f.key(Qt::Key_F9);
    EXPECT_EQ(f.openDialog(), nullptr);
}

TEST(PdvScreenTest, WhileTheCloudSessionConnectsTheCheckoutWaits)
{
    Counter f;
    fixtures::ConnectingCloudSession cloud(f);
    f.sync = &cloud.provider;
    // Connecting starts before build(), so the button's waiting text is the first one it shows.
    cloud.startConnecting();
    ASSERT_TRUE(cloud.provider.isConnecting());
    f.build();
    auto *checkout = f.find<QPushButton>(QStringLiteral("checkout_button"));
    EXPECT_EQ(checkout->text(), QStringLiteral("Conectando ao Pellacorda..."));

    // Even with an empty cart, F9 says why nothing opens.
    f.key(Qt::Key_F9);
    EXPECT_EQ(f.openDialog(), nullptr);
    EXPECT_EQ(
        f.text(QStringLiteral("snack_bar_text")),
        QStringLiteral("Aguarde concluir a conexão com o Pellacorda para finalizar a venda."));

    // With a product in the cart, only the pending connection can still keep the button disabled.
    f.scan(QStringLiteral("7891"));
    f.settle();
    EXPECT_FALSE(checkout->isEnabled());
    cloud.release();
    // Nothing touches the screen after the release, so the new text and the enabled button must
    // come from the session's own change of state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud.provider.isConnecting(); }, 2000));
    f.settle();
    EXPECT_EQ(checkout->text(), QStringLiteral("Finalizar Venda (F9)"));
    EXPECT_TRUE(checkout->isEnabled());
}

TEST(PdvScreenTest, TheTitleCountsFractionsAndTheClearQuestionWholeUnits)
{
    struct Row
    {
        const char *name;
        double arroz;
        double queijo; // 0: no line
        QString title;
        QString cleared;
    };
    // The title shows three decimals as soon as the sum has a fraction: 2 + 0.5 gives 2.500. The
    // question rounds the same sum to whole units, so 2.5 reads as 3 and 0.25 as 0.
    const Row rows[] = {
        {"2 units and half a kilo", 2, 0.5, "Pedido (2.500 itens)", "todos os 3 item(ns)"},
        {"whole units only", 2, 0, "Pedido (2 itens)", "todos os 2 item(ns)"},
        {"a quarter kilo alone", 0, 0.25, "Pedido (0.250 itens)", "todos os 0 item(ns)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter f;
        // addItem puts one unit in the cart and updateQuantity then sets the total, so 2 means two
        // units and not three.
        if (row.arroz > 0) {
            f.pdv.addItem(f.arroz);
            f.pdv.updateQuantity(QStringLiteral("arroz"), row.arroz);
        }
        if (row.queijo > 0) {
            f.pdv.addItem(f.queijo);
            f.pdv.updateQuantity(QStringLiteral("queijo"), row.queijo);
        }
        f.build();
        EXPECT_EQ(f.text(QStringLiteral("cart_title")), row.title);
        f.press(QStringLiteral("clear_cart_button"));
        QDialog *question = f.dialog(QStringLiteral("confirm_clear_cart_dialog"));
        ASSERT_NE(question, nullptr);
        // Only the part with the count is compared; the rest of the sentence is left open.
        EXPECT_TRUE(question->findChild<QLabel *>(QStringLiteral("confirmation_text"))
                        ->text()
                        .contains(row.cleared));
        f.press(QStringLiteral("confirm_clear_cart_dialog_button"), question);
        EXPECT_TRUE(f.pdv.isEmpty());
    }
}

TEST(PdvScreenTest, StepperButtonsChangeByOneAndRemovalAsksFirst)
{
    struct Row
    {
        const char *name;
        const char *product;
        double quantity;
        CartControl control;
        std::optional<double> after; // none: the line is gone
    };
    // A step is one whole unit, also for goods sold by the kilo: 0.25 + 1 gives 1.25. A step down
    // to zero or below takes the line out, as with 1 - 1 or 0.25 - 1.
    const Row rows[] = {
        {"a unit less of one removes at once", "arroz", 1, CartControl::decrease, std::nullopt},
        {"a unit more of a quarter kilo", "queijo", 0.25, CartControl::increase, 1.25},
        {"a unit less of a quarter kilo removes it", "queijo", 0.25, CartControl::decrease,
         std::nullopt},
        {"a unit more of two", "arroz", 2, CartControl::increase, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter f;
        const QString id = QString::fromLatin1(row.product);
        f.pdv.addItem(id == QLatin1String("arroz") ? f.arroz : f.queijo);
        f.pdv.updateQuantity(id, row.quantity);
        f.build();
        f.clickLine(row.control, id);
        EXPECT_EQ(f.openDialog(), nullptr) << "no question";
        // The optional is tested for presence, not for its number; an empty one means the cart
        // must have lost its only line.
        if (row.after) {
            ASSERT_EQ(f.pdv.items().size(), 1);
            EXPECT_DOUBLE_EQ(f.pdv.items().first().quantity(), *row.after);
        } else {
            EXPECT_TRUE(f.pdv.isEmpty());
        }
    }

    // Unlike a step down to zero, the remove control asks first, and the line goes only on the
    // confirm button.
    Counter f;
    f.pdv.addItem(f.arroz);
    f.build();
    f.clickLine(CartControl::remove, QStringLiteral("arroz"));
    QDialog *question = f.dialog(QStringLiteral("confirm_remove_dialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("confirmation_text"))->text(),
              QStringLiteral("Deseja realmente remover o produto \"Arroz 5kg\" do carrinho?"));
    QTest::keyClick(question, Qt::Key_Escape);
    f.settle();
    EXPECT_EQ(f.pdv.items().size(), 1) << "Escape answers no";
    f.clickLine(CartControl::remove, QStringLiteral("arroz"));
    // The dialog is looked up again, because the one answered with Escape is closed.
    f.press(QStringLiteral("confirm_remove_dialog_button"),
            f.dialog(QStringLiteral("confirm_remove_dialog")));
    EXPECT_TRUE(f.pdv.isEmpty());
}

TEST(PdvScreenTest, TheQuantityDialogFiltersByUnitAndRefusesZero)
{
    struct Row
    {
        const char *name;
        const char *product;
        QString typed;
        QString shown;
        std::optional<double> saved; // none: refused, the dialog stays
    };
    // Characters the unit does not allow are dropped as they are typed. For units "1,5.2" loses
    // both separators and becomes 152; for kilos the 5 of "1,2345" would be a fourth decimal and
    // is left out.
    const Row rows[] = {
        {"units take no comma or point", "arroz", "1,5.2", "152", 152},
        {"kilos take three decimals, no fourth", "queijo", "1,2345", "1,234", 1.234},
        {"no minus sign", "queijo", "-2", "2", 2},
        {"zero is refused", "arroz", "0", "0", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter f;
        const QString id = QString::fromLatin1(row.product);
        f.pdv.addItem(id == QLatin1String("arroz") ? f.arroz : f.queijo);
        f.build();
        f.clickLine(CartControl::quantity, id);
        QDialog *dialog = f.dialog(QStringLiteral("quantity_edit_dialog"));
        ASSERT_NE(dialog, nullptr);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("quantity_edit_input"));
        EXPECT_EQ(field->text(), QStringLiteral("1"));
        field->clear();
        // Sent key by key, so the field's filter sees each character as it would from a keyboard;
        // setText would skip an input validator.
        QTest::keyClicks(field, row.typed);
        EXPECT_EQ(field->text(), row.shown);
        QTest::keyClick(field, Qt::Key_Return);
        f.settle();
        if (row.saved) {
            EXPECT_EQ(f.dialog(QStringLiteral("quantity_edit_dialog")), nullptr);
            EXPECT_DOUBLE_EQ(f.pdv.items().first().quantity(), *row.saved);
        } else {
            // The dialog was refused and not closed, so the pointer taken before Return is still
            // good here.
            auto *error = dialog->findChild<QLabel *>(QStringLiteral("quantity_edit_error"));
            EXPECT_TRUE(error->isVisible());
            EXPECT_FALSE(error->text().isEmpty());
            EXPECT_DOUBLE_EQ(f.pdv.items().first().quantity(), 1);
        }
    }
}

TEST(PdvScreenTest, APriceBelowCostIsWarnedButAppliedAndEndsTheWholesalePrice)
{
    Counter f;
    f.pdv.addItem(f.arroz);
    // Three units reach the wholesale minimum, so the line goes from 10,00 to 8,00 each and gets
    // its badge.
    for (int i = 0; i < 3; ++i)
        f.pdv.addItem(f.refri);
    f.build();
    // rowWithKey gives a row number, or -1 if no row has that key; the end of this test relies on
    // the -1.
    EXPECT_GE(f.rowWithKey(QStringLiteral("cart_wholesale_badge_refri")), 0);

    f.clickLine(CartControl::unitPrice, QStringLiteral("arroz"));
    QDialog *dialog = f.dialog(QStringLiteral("unit_price_dialog"));
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("unit_price_input"));
    auto *warning = dialog->findChild<QLabel *>(QStringLiteral("unit_price_warning"));
    EXPECT_EQ(field->text(), QStringLiteral("25,90"));
    EXPECT_FALSE(warning->isVisible());
    field->clear();
    // The digits fill the price from the cents up, so 1500 reads as 15,00. That is under the cost
    // of 18,50 and brings up the warning.
    QTest::keyClicks(field, QStringLiteral("1500"));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Atenção: preço abaixo do preço de custo!"));
    f.press(QStringLiteral("unit_price_apply"), dialog);
    EXPECT_DOUBLE_EQ(f.pdv.items().first().unitPrice(), 15.00);
    // 15,00 for the arroz plus 3 x 8,00 for the refrigerante.
    EXPECT_EQ(f.text(QStringLiteral("cart_subtotal")), QStringLiteral("R$ 39,00"));

    // Zero is no price: the dialog stays and nothing changes.
    f.clickLine(CartControl::unitPrice, QStringLiteral("refri"));
    dialog = f.dialog(QStringLiteral("unit_price_dialog"));
    field = dialog->findChild<QLineEdit *>(QStringLiteral("unit_price_input"));
    EXPECT_EQ(field->text(), QStringLiteral("8,00")) << "the wholesale price in force";
    field->clear();
    f.press(QStringLiteral("unit_price_apply"), dialog);
    // The dialog is still open after the refused price, so the same field takes the next digits.
    ASSERT_NE(f.dialog(QStringLiteral("unit_price_dialog")), nullptr);
    QTest::keyClicks(field, QStringLiteral("900"));
    f.press(QStringLiteral("unit_price_apply"), dialog);
    // Three units still meet the wholesale minimum, but a price set by hand replaces the wholesale
    // one. The total becomes 15,00 + 3 x 9,00 = 42,00.
    EXPECT_EQ(f.rowWithKey(QStringLiteral("cart_wholesale_badge_refri")), -1);
    EXPECT_EQ(f.text(QStringLiteral("cart_net_total")), QStringLiteral("R$ 42,00"));
}

TEST(PdvScreenTest, EveryCartDialogTakesAClickOutsideAsACancel)
{
    struct Row
    {
        const char *name;
        // How the row brings up its dialog, either from a control on the cart line or from a
        // button of the panel.
        std::function<void(Counter &)> open;
        const char *dialog;
    };
    // The returned lambda copies control, since it runs long after this call has ended. The button
    // helper below copies its key for the same reason.
    const auto line = [](CartControl control) {
        return [control](Counter &f) { f.clickLine(control, QStringLiteral("arroz")); };
    };
    const auto button = [](const char *key) {
        return [key](Counter &f) { f.press(QLatin1String(key)); };
    };
    const Row rows[] = {
        {"quantity", line(CartControl::quantity), "quantity_edit_dialog"},
        {"unit price", line(CartControl::unitPrice), "unit_price_dialog"},
        {"removal", line(CartControl::remove), "confirm_remove_dialog"},
        {"discount", button("apply_discount_button"), "cart_discount_dialog"},
        {"clearing", button("clear_cart_button"), "confirm_clear_cart_dialog"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter f;
        f.pdv.addItem(f.arroz);
        f.build();
        row.open(f);
        QDialog *dialog = f.dialog(QLatin1String(row.dialog));
        ASSERT_NE(dialog, nullptr);
        // Leaves an edit half done in the dialogs that have a field. If the click outside applied
        // it, the quantity, price or discount checked below would change.
        if (auto *field = dialog->findChild<QLineEdit *>())
            QTest::keyClicks(field, QStringLiteral("7"));
        // The click goes to the native window and not to a chosen widget, so Qt itself decides who
        // receives it, as with a real mouse. The point lies in the window's corner, away from the
        // dialog.
        QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
        f.settle();
        EXPECT_EQ(f.dialog(QLatin1String(row.dialog)), nullptr);
        ASSERT_EQ(f.pdv.items().size(), 1) << "the cart is as it was";
        EXPECT_DOUBLE_EQ(f.pdv.items().first().quantity(), 1);
        EXPECT_DOUBLE_EQ(f.pdv.items().first().unitPrice(), 25.90);
        EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
        // The panel must not stay locked after a dialog that was left without an answer.
        EXPECT_TRUE(f.screen->cart().canAct()) << "the panel acts again";
    }
}

// Answers every request with a consent the operator session never gave.
class ForgedConsent : public AdministratorConsentPrompt
{
public:
    // The answer repeats the requested action and operation id, so it fits the request in both. It
    // returns without waiting and shows no dialog.
    QCoro::Task<std::optional<OperationAuthorization>>
    requestConsent(QWidget *, AuthorizationAction action, QString operationId, bool) override
    {
        co_return OperationAuthorization{.token = QStringLiteral("forjado"),
                                         .operatorId = QStringLiteral("seller-1"),
                                         .authorizerId = QStringLiteral("adm-9"),
                                         .authorizerName = QStringLiteral("Carla"),
                                         .action = action,
                                         .operationId = operationId,
                                         .issuedAt = TimePoint(),
                                         .reason = std::nullopt};
    }
};

TEST(PdvScreenTest, TheDiscountDialogNamesWhatStoppedTheDiscount)
{
    struct Row
    {
        const char *name;
        bool salesperson;
        QString typed;
        QString error; // empty: applied and closed
    };
    // Digits again count as cents: 500 is 5,00, which leaves 20,90 of 25,90, while 9000 is 90,00
    // and exceeds the subtotal. The last row types a valid amount, so only the consent can stop
    // it.
    const Row rows[] = {
        {"within the subtotal", false, "500", ""},
        {"above the subtotal", false, "9000", "Informe um valor entre zero e o subtotal."},
        {"a consent the session never gave", true, "500",
         "Esta operação exige autorização de um administrador."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter f;
        ForgedConsent forged;
        f.pdv.addItem(f.arroz);
        // The operator and the prompt are set before build(), so the screen is made with them in
        // place.
        if (row.salesperson) {
            f.operatorSession.bindSalesperson();
            f.prompt = &forged;
        }
        f.build();
        f.press(QStringLiteral("apply_discount_button"));
        QDialog *dialog = f.dialog(QStringLiteral("cart_discount_dialog"));
        ASSERT_NE(dialog, nullptr);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("cart_discount_input"));
        EXPECT_EQ(field->text(), QStringLiteral("0,00"));
        field->clear();
        QTest::keyClicks(field, row.typed);
        f.press(QStringLiteral("cart_discount_apply"), dialog);
        if (row.error.isEmpty()) {
            EXPECT_EQ(f.dialog(QStringLiteral("cart_discount_dialog")), nullptr);
            EXPECT_EQ(f.text(QStringLiteral("cart_discount")), QStringLiteral("- R$ 5,00"));
            EXPECT_EQ(f.text(QStringLiteral("cart_net_total")), QStringLiteral("R$ 20,90"));
        } else {
            // A refused discount keeps the dialog open with the reason in it, and the cart keeps a
            // discount of zero.
            ASSERT_NE(f.dialog(QStringLiteral("cart_discount_dialog")), nullptr);
            EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("cart_discount_error"))->text(),
                      row.error);
            EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
        }
    }
}

TEST(PdvScreenTest, PanelsStandSideBySideFrom960Pixels)
{
    // The two widths lie on either side of the limit, and 960 itself already counts as wide.
    for (const int width : {959, 960}) {
        SCOPED_TRACE(width);
        Counter f;
        f.build(width, 700);
        EXPECT_EQ(f.screen->isSideBySide(), width >= 960);
        auto *tabs = f.find<QTabWidget>(QStringLiteral("pdv_tabs"));
        // Exactly one of the two layouts may show at a time, so the tabs and the side-by-side
        // layout are checked as opposites.
        EXPECT_EQ(tabs->isVisible(), width < 960);
        EXPECT_EQ(f.find(QStringLiteral("pdv_desktop_layout"))->isVisible(), width >= 960);
        if (width < 960) {
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("Catálogo"));
            EXPECT_EQ(tabs->tabText(1), QStringLiteral("Carrinho"));
        } else {
            // 3 : 2
            const int catalog = f.screen->findChild<CatalogView *>()->width();
            // About 576 to 384 pixels at this width; the tolerance leaves room for rounding and
            // spacing.
            EXPECT_NEAR(double(catalog) / f.screen->cart().width(), 1.5, 0.05);
        }
    }
}

TEST(PdvScreenTest, TheCatalogFollowsTheModeAsItChanges)
{
    Counter f;
    f.build();
    // Both views exist from the start and only their visibility changes, so these pointers stay
    // good after the mode switch.
    auto *table = f.find(QStringLiteral("supermarket_product_table"));
    auto *grid = f.find(QStringLiteral("catalog_list"));
    EXPECT_TRUE(grid->isVisible());
    awaitTask(f.settings.selectMode(PdvMode::supermarket));
    f.settle();
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(grid->isVisible());
}

TEST(PdvScreenTest, CodesScannedBackToBackLandInTheCartInOrder)
{
    Counter f;
    awaitTask(f.settings.selectMode(PdvMode::supermarket));
    f.build();
    EXPECT_TRUE(f.search().hasFocus());
    // There is no settle() between the scans, so the second code does not wait for the first
    // product to appear. The order in the cart must still be the order of scanning, with refri
    // first.
    f.scan(QStringLiteral("7893"));
    f.scan(QStringLiteral("7891"));
    f.settle();
    ASSERT_EQ(f.pdv.items().size(), 2);
    EXPECT_EQ(f.pdv.items()[0].product().id(), QStringLiteral("refri"));
    EXPECT_EQ(f.pdv.items()[1].product().id(), QStringLiteral("arroz"));
    // An empty, focused search field is what lets the next code start clean, without a leftover
    // digit in front of it.
    EXPECT_TRUE(f.search().text().isEmpty());
    EXPECT_TRUE(f.search().hasFocus());
}

// A café at 20,00 and a leite at 25,00, whose sale the catalog shows once the after-sale
// refresh reloaded it.
class SaleCounter : public Counter
{
public:
    SaleCounter()
    {
        // The returned reload task brings the new stock into the catalog model. Without it the
        // model would still hold the figures from before the sale.
        pdv.setOnSaleCompleted([this] { return catalog.reloadCurrentView(); });
    }

    int count(const char *table)
    {
        // A table name cannot be bound as an SQL parameter, so it is joined into the text; the
        // callers pass literals.
        return database().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
    }
    double value(const std::string &sql) { return database().execAndGet(sql).getDouble(); }
    // Finds a product by id, so the tests do not depend on how the catalog is sorted. The result
    // is -1 when the product is not shown, which gives an invalid index if passed on to the model.
    int shownRow(const char *id)
    {
        auto &model = screen->findChild<CatalogView *>()->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.productAt(row)->id() == QLatin1String(id))
                return row;
        }
        return -1;
    }

    // The sale of one café and one leite, whole in the file.
    void expectStoredSale(const char *method, double paid, double change)
    {
        // There must be one sale only, because the value queries below read a single row and name
        // no sale.
        EXPECT_EQ(count("sale"), 1);
        EXPECT_DOUBLE_EQ(value("SELECT total_amount FROM sale"), 45.00);
        // What the customer hands over and the change are stored apart: 50 paid for 45 gives 5
        // back.
        EXPECT_DOUBLE_EQ(value("SELECT change FROM sale"), change);
        EXPECT_EQ(count("sale_item"), 2);
        EXPECT_EQ(valueOf("SELECT payment_method_id FROM payment"), method);
        EXPECT_DOUBLE_EQ(value("SELECT value FROM payment"), paid);
        // The till's movement is the price of the sale, not the money handed over, so it is 45
        // even when 50 was paid.
        EXPECT_DOUBLE_EQ(value("SELECT SUM(amount) FROM cash_movement WHERE type = 'sale'"), 45);
        EXPECT_EQ(count("stock_movement"), 2);
        // One unit of each was sold and 49 are left, so both products start with 50 in stock.
        EXPECT_DOUBLE_EQ(catalogRepository.getProductById(QStringLiteral("cafe"))->stock(), 49);
        EXPECT_DOUBLE_EQ(catalogRepository.getProductById(QStringLiteral("leite"))->stock(), 49);
        EXPECT_TRUE(pdv.isEmpty());
    }
    // Gives an empty text when there is no banner, so a test can also use it to wait until the
    // banner has gone.
    QString banner()
    {
        auto *label = window.findChild<QLabel *>(QStringLiteral("sale_success_banner"));
        return label ? label->text() : QString();
    }

    // Together 45,00, the total that the stored sale and the banner are checked against.
    Product cafe = storeProduct("cafe", "Café 500g", "7894", 20.00);
    Product leite = storeProduct("leite", "Leite 1L", "7895", 25.00);
};

TEST(PdvScreenTest, AWholeSaleFromTheKeyboard)
{
    SaleCounter f;
    awaitTask(f.settings.selectMode(PdvMode::supermarket));
    f.build();
    f.scan(QStringLiteral("7894"));
    f.scan(QStringLiteral("7895"));
    f.settle();
    EXPECT_EQ(f.text(QStringLiteral("cart_net_total")), QStringLiteral("R$ 45,00"));
    f.key(Qt::Key_F9);
    auto *checkout = f.dialog(QStringLiteral("checkout_dialog"));
    ASSERT_NE(checkout, nullptr);
    // F2 leads to the cash amount and leaves the keyboard in its field. The 5000 typed there reads
    // as 50,00, which leaves 5,00 of change on 45,00.
    f.key(Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5000"));
    f.key(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.dialog(QStringLiteral("checkout_dialog")), nullptr);
    EXPECT_EQ(f.banner(), QStringLiteral("Venda finalizada com sucesso! Total: R$ 45,00 (Troco: R$ "
                                         "5,00)"));
    f.expectStoredSale("cash", 50, 5);
    // The sale is in the database by now; this checks that the catalog on screen has caught up
    // with it.
    auto &model = f.screen->findChild<CatalogView *>()->model();
    EXPECT_EQ(model.index(f.shownRow("cafe"), CatalogProductModel::stockColumn).data().toString(),
              QStringLiteral("49"));
    // The window's keyboard comes back to the search field once the dialog has gone.
    EXPECT_EQ(f.window.focusWidget(), &f.search()) << "ready for the next scan";
    // Nobody dismisses the banner, so it has to disappear by itself within the two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.banner().isEmpty(); }, 2000));
}

TEST(PdvScreenTest, NoticesAndTheSaleBannerLeaveTheTotalsAndTheTopBarInSight)
{
    struct Row
    {
        const char *name;
        QSize window;
        bool cartTab; // the narrow screen shows its cart tab
    };
    // Two wide windows with the panels side by side, and one under 960 pixels, where the totals
    // show only after switching to the cart tab.
    const Row rows[] = {
        {"1280 x 720", {1280, 720}, false},
        {"1366 x 768", {1366, 768}, false},
        {"a narrow window's cart tab", {900, 700}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SaleCounter f;
        f.build(row.window.width(), row.window.height());
        // The shell's top bar, with its branch and sync chips, above the screen.
        QWidget topBar(&f.window);
        // The bar is declared after the fixture and so destroyed before it. It leaves its parent
        // on the way out, and the window does not try to delete it a second time.
        topBar.setGeometry(0, 0, row.window.width(), 56);
        topBar.show();
        // Moves the screen below the bar, so that the two do not overlap and the banner can be
        // checked against the bar alone.
        f.screen->setGeometry(0, 56, row.window.width(), row.window.height() - 56);
        if (row.cartTab)
            f.find<QTabWidget>(QStringLiteral("pdv_tabs"))->setCurrentIndex(1);
        f.pdv.addItem(f.cafe);
        f.settle();
        // Each widget's position is relative to its own parent, so it is mapped to the window
        // before rectangles are joined or compared.
        const auto onWindow = [&](const char *key) {
            QWidget *widget = f.find(QLatin1String(key));
            return QRect(widget->mapTo(&f.window, QPoint(0, 0)), widget->size());
        };
        // From the total's line down to the foot of the checkout button, across the cart.
        const QRect totals = onWindow("cart_net_total").united(onWindow("checkout_button"));

        const auto expectTotalsInSight = [&](const char *when) {
            SCOPED_TRACE(when);
            QWidget *notice = f.find(QStringLiteral("snack_bar"));
            // geometry() is relative to the notice's parent, so the comparison holds for a notice
            // placed directly on the window.
            EXPECT_FALSE(notice->geometry().intersects(totals)) << "the notice hides the total";
            // Keeps the notice from clearing the totals merely by shrinking until it can no longer
            // be read.
            EXPECT_GT(notice->width(), 300);
        };
        showSnackBar(f.screen, QStringLiteral("Não foi possível consultar o produto. Tente "
                                              "novamente."));
        expectTotalsInSight("a notice of the sale screen");
        // As the shell does after the cash opened: the notice first, the sale screen after.
        f.screen->hide();
        // Shown while the sale screen is hidden, so the notice cannot take the totals into account
        // yet; its place has to be right once the screen is back.
        showSnackBar(&f.window, QStringLiteral("Caixa aberto. Comprovante salvo em: /a.pdf"));
        f.screen->show();
        f.settle();
        expectTotalsInSight("a notice the sale screen came up under");

        f.press(QStringLiteral("checkout_button"));
        auto *checkout = f.dialog(QStringLiteral("checkout_dialog"));
        ASSERT_NE(checkout, nullptr);
        f.press(QStringLiteral("payment_chip_pix"), checkout);
        f.press(QStringLiteral("confirm_checkout_button"), checkout);
        auto *banner = f.find(QStringLiteral("sale_success_banner"));
        ASSERT_NE(banner, nullptr);
        EXPECT_FALSE(banner->geometry().intersects(topBar.geometry()))
            << "the banner hides the top bar";
        // Clearing the top bar is not enough: the banner must also lie whole within the window.
        EXPECT_TRUE(f.window.rect().contains(banner->geometry()));
    }
}

TEST(PdvScreenTest, TheCartIsEmptyOnScreenWhileTheReceiptPrints)
{
    SaleCounter f;
    // Half a second of printing gives the checks below time to look between the stored sale and
    // the finished receipt.
    f.receipts.takes = std::chrono::milliseconds(500);
    f.pdv.addItem(f.cafe);
    f.pdv.addItem(f.leite);
    f.build();
    f.press(QStringLiteral("checkout_button"));
    auto *checkout = f.dialog(QStringLiteral("checkout_dialog"));
    ASSERT_NE(checkout, nullptr);
    f.press(QStringLiteral("payment_chip_pix"), checkout);
    f.press(QStringLiteral("confirm_checkout_button"), checkout);
    // The sale row is already written while processing goes on. The cart on screen must therefore
    // be empty, or the same goods would seem still unsold.
    ASSERT_TRUE(f.pdv.isProcessing()) << "the receipt is still on its way";
    ASSERT_EQ(f.count("sale"), 1);
    EXPECT_TRUE(f.find(QStringLiteral("empty_cart_message"))->isVisible());
    EXPECT_EQ(f.text(QStringLiteral("cart_title")), QStringLiteral("Pedido (0 itens)"));
    EXPECT_EQ(f.text(QStringLiteral("cart_net_total")), QStringLiteral("R$ 0,00"));
    EXPECT_FALSE(f.find(QStringLiteral("checkout_button"))->isEnabled());
    // Waits for the checkout to end before the fixture goes away, and then checks that the receipt
    // was printed once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.pdv.isProcessing(); }, 5000));
    EXPECT_EQ(f.receipts.printed.size(), 1);
}

TEST(PdvScreenTest, ACodeScannedWhereverTheKeyboardWasLeftFindsItsProduct)
{
    struct Row
    {
        const char *name;
        // Each way must end with one café in the cart and the keyboard somewhere other than the
        // search field.
        std::function<void(SaleCounter &)> leaveKeyboard;
    };
    const Row rows[] = {
        {"on the grid, after a card was picked",
         [](SaleCounter &f) {
             auto *grid = f.find<QListView>(QStringLiteral("catalog_list"));
             const QModelIndex card = grid->model()->index(f.shownRow("cafe"), 0);
             // The card is smaller than its grid cell, so the click aims at the middle of the
             // drawn card and not of the cell.
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                               ProductCardDelegate::cardRect(grid->visualRect(card)).center());
             f.settle();
         }},
        {"on the cart's clear button, after its question was answered no",
         [](SaleCounter &f) {
             f.pdv.addItem(f.cafe);
             f.press(QStringLiteral("clear_cart_button"));
             QTest::keyClick(f.dialog(QStringLiteral("confirm_clear_cart_dialog")), Qt::Key_Escape);
             f.settle();
             f.window.activateWindow();
             // Qt reports no focus widget for an application without an active window, so setFocus
             // below would not show up in the checks.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
             // A pressed button keeps the keyboard.
             f.find(QStringLiteral("clear_cart_button"))->setFocus(Qt::MouseFocusReason);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SaleCounter f;
        f.build();
        row.leaveKeyboard(f);
        // These checks confirm the starting point. Were the search field focused already, the scan
        // would succeed without testing anything new.
        ASSERT_EQ(f.pdv.items().size(), 1);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_NE(QApplication::focusWidget(), &f.search());

        // The reader types wherever the keyboard is, then Enter.
        for (const QChar digit : QStringLiteral("7895"))
            QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
        // The focus widget is asked for anew at each key, because the first digit may move the
        // keyboard to the search field and the rest must follow it there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        f.settle();
        ASSERT_EQ(f.pdv.items().size(), 2);
        // Finding leite proves that the whole code arrived, including the first digit, which was
        // typed outside the search field.
        EXPECT_EQ(f.pdv.items()[1].product().id(), QStringLiteral("leite"));
        EXPECT_TRUE(f.search().text().isEmpty());
    }
}

TEST(PdvScreenTest, AWholeSaleFromTheTouchGrid)
{
    SaleCounter f;
    f.build();
    auto *grid = f.find<QListView>(QStringLiteral("catalog_list"));
    for (const char *id : {"cafe", "leite"}) {
        // The row is looked up again on each pass, so the second click does not rely on the
        // position of the first card.
        const QModelIndex card = grid->model()->index(f.shownRow(id), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          ProductCardDelegate::cardRect(grid->visualRect(card)).center());
        f.settle();
    }
    ASSERT_EQ(f.pdv.items().size(), 2);
    f.press(QStringLiteral("checkout_button"));
    auto *checkout = f.dialog(QStringLiteral("checkout_dialog"));
    ASSERT_NE(checkout, nullptr);
    f.press(QStringLiteral("payment_chip_pix"), checkout);
    f.press(QStringLiteral("confirm_checkout_button"), checkout);
    f.settle();
    EXPECT_EQ(f.dialog(QStringLiteral("checkout_dialog")), nullptr);
    // A pix payment covers the exact total, so the banner leaves out the change that the cash sale
    // shows.
    EXPECT_EQ(f.banner(), QStringLiteral("Venda finalizada com sucesso! Total: R$ 45,00"));
    f.expectStoredSale("pix", 45, 0);
}

} // namespace
} // namespace pellacorda
