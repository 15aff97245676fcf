/*
 * Renders the sale screen to picture files for a person to look at, and only when an environment
 * variable asks for it. Each combination of theme, mode and window size gets a new fixture, which
 * is filled with products, built and saved. The cart's dialogs are then opened one after another,
 * saved and rejected. A full run gives eight screen pictures and ten dialog pictures.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "support/pdv_screen_fixture.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The sale screen as the shell shows it (its sidebar and top bar taken off the window) with a
// 12-line cart, in both themes, both modes and both window sizes, and each dialog of the cart.
TEST(PdvScreenShotsTest, BothThemesModesAndSizesWithTheDialogs)
{
    // A variable that is set but empty also skips the test.
    if (qEnvironmentVariableIsEmpty("PELLACORDA_CUSTOMER_SHOTS"))
        GTEST_SKIP() << "no pictures asked for";
    for (const bool dark : {false, true}) {
        for (const PdvMode mode : {PdvMode::touch, PdvMode::supermarket}) {
            for (const QSize window : {QSize(1366, 768), QSize(1024, 768)}) {
                fixtures::PdvScreenFixture f;
                for (int i = 1; i <= 12; ++i) {
                    // The byte arrays behind constData() live only until this statement ends.
                    // Prices grow with i, from 4,50 for p1 to 54,00 for p12.
                    const Product product =
                        f.storeProduct(QStringLiteral("p%1").arg(i).toUtf8().constData(),
                                       QStringLiteral("Produto de mercearia número %1")
                                           .arg(i)
                                           .toUtf8()
                                           .constData(),
                                       QStringLiteral("789%1").arg(i).toUtf8().constData(), 4.5 * i,
                                       [i](ProductFields &fields) {
                                           if (i % 4 == 0)
                                               fields.unit = QStringLiteral("KG");
                                       });
                    f.pdv.addItem(product);
                    if (i % 3 == 0)
                        f.pdv.updateQuantity(product.id(), i % 4 == 0 ? 0.75 : 3);
                }
                // Mode and theme are both set before build(), so the screen comes up in them from
                // the start.
                fixtures::awaitTask(f.settings.selectMode(mode));
                ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
                // Takes off 80 pixels of sidebar and 64 of top bar: a 1366 x 768 window leaves
                // 1286 x 704 for the screen.
                f.build(window.width() - 80, window.height() - 64);
                // The first pass gives pdv_light_touch_1366x768. The numbers need their own arg()
                // calls, because the arg() that takes several values at once accepts only strings.
                const QString name = QStringLiteral("pdv_%1_%2_%3x%4")
                                         .arg(dark ? "dark" : "light",
                                              mode == PdvMode::touch ? "touch" : "supermarket")
                                         .arg(window.width())
                                         .arg(window.height());
                EXPECT_TRUE(fixtures::saveScreenshot(f.window, name + QStringLiteral(".png")));
                // One mode and one size are enough for the dialogs, so they are taken once per
                // theme.
                if (mode != PdvMode::touch || window.width() != 1366)
                    continue;
                const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
                // Rejecting the dialog leaves the cart as it was for the next picture and clears
                // the way for the next dialog. A failed ASSERT leaves only this lambda, so the
                // remaining dialogs are still tried.
                const auto shoot = [&](const char *dialogName, const QString &file) {
                    QDialog *dialog = f.dialog(QLatin1String(dialogName));
                    ASSERT_NE(dialog, nullptr) << dialogName;
                    EXPECT_TRUE(fixtures::saveScreenshot(
                        *dialog, file + QStringLiteral("_") + theme + QStringLiteral(".png")));
                    dialog->reject();
                    f.settle();
                };
                f.clickLine(CartControl::quantity, QStringLiteral("p4"));
                shoot("quantity_edit_dialog", QStringLiteral("dialog_quantity"));
                f.clickLine(CartControl::unitPrice, QStringLiteral("p2"));
                // p2 costs 9,00, so the picture shows a price that was changed but not applied;
                // shoot() then rejects it.
                f.dialog(QStringLiteral("unit_price_dialog"))
                    ->findChild<QLineEdit *>(QStringLiteral("unit_price_input"))
                    ->setText(QStringLiteral("1,00"));
                shoot("unit_price_dialog", QStringLiteral("dialog_unit_price"));
                f.press(QStringLiteral("apply_discount_button"));
                shoot("cart_discount_dialog", QStringLiteral("dialog_discount"));
                f.clickLine(CartControl::remove, QStringLiteral("p1"));
                shoot("confirm_remove_dialog", QStringLiteral("dialog_remove_item"));
                f.press(QStringLiteral("clear_cart_button"));
                shoot("confirm_clear_cart_dialog", QStringLiteral("dialog_clear_cart"));
            }
        }
    }
}

} // namespace
} // namespace pellacorda
