/*
 * Exercises the cart operations of PdvProvider on a fresh PdvFixture in each test, so no cart,
 * discount or signed-in operator carries over. Adding products and editing prices or quantities
 * changes the lines, and the discount is then held to the subtotal those lines give. For a
 * salesperson the discount also needs an administrator's consent, tied to the text that
 * discountTarget builds from the cart at that moment. Results are read through linesOf and the
 * provider's totals, refusals through the text of the error.
 */
#include "features/auth/domain/operator_failure.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/pdv_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::cartProduct;
using fixtures::PdvFixture;

const QString kDiscountRefused = QStringLiteral("Desconto exige autorização do administrador.");
const QString kConsentMissing =
    QStringLiteral("Esta operação exige autorização de um administrador.");

QString linesOf(const PdvProvider &pdv)
{
    // arg() writes a double with up to six significant digits and no trailing zeros, so a quantity
    // of 2.0 reads 2 and a price left unrounded at 8.499 would show.
    QStringList lines;
    for (const CartItem &item : pdv.items())
        lines.append(QStringLiteral("%1 x%2 @%3")
                         .arg(item.product().id())
                         .arg(item.quantity())
                         .arg(item.unitPrice()));
    return lines.join(QStringLiteral(", "));
}

TEST(PdvCart, keepsOneLinePerProductInTheOrderFirstAdded)
{
    PdvFixture f;
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    // The edited price is rounded to cents, 8.499 to 8.50, and survives the later add of p1 at 10,
    // which only raises the quantity to 2.
    f.pdv.updateUnitPrice(QStringLiteral("p1"), 8.499);
    f.pdv.addItem(cartProduct(QStringLiteral("p2"), 0.125));
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));

    EXPECT_EQ(linesOf(f.pdv), QStringLiteral("p1 x2 @8.5, p2 x1 @0.125"));
    EXPECT_DOUBLE_EQ(f.pdv.totalAmount(), 17.13); // 17.00 + 0.13, each line rounded first
    EXPECT_DOUBLE_EQ(f.pdv.totalItemCount(), 3);
}

TEST(PdvCart, lowersTheDiscountWhenTheSubtotalFallsBelowIt)
{
    PdvFixture f;
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.addItem(cartProduct(QStringLiteral("p2"), 5));
    // The subtotal is 25 here, so 22 is allowed. Removing p2 leaves 20 and pulls the discount down
    // with it; half a unit of p1 gives 5, and quantity 0 removes the line and the discount.
    f.pdv.setCartDiscount(22);

    f.pdv.removeItem(QStringLiteral("p2"));
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 20);
    f.pdv.updateQuantity(QStringLiteral("p1"), 0.5);
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 5);
    EXPECT_DOUBLE_EQ(f.pdv.cartNetTotal(), 0);
    f.pdv.updateQuantity(QStringLiteral("p1"), 0);
    EXPECT_TRUE(f.pdv.isEmpty());
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
}

TEST(PdvCart, editsThatFindNothingToChangeNotifyNobody)
{
    PdvFixture f;
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.setCartDiscount(4);
    QSignalSpy changes(&f.pdv, &ChangeNotifier::changed);

    f.pdv.updateUnitPrice(QStringLiteral("p1"), 0);
    f.pdv.updateUnitPrice(QStringLiteral("p1"), -3);
    f.pdv.updateUnitPrice(QStringLiteral("p1"), std::nan(""));
    f.pdv.updateUnitPrice(QStringLiteral("p9"), 3);
    f.pdv.updateQuantity(QStringLiteral("p9"), 3);
    // 4.001 is the stored 4.00 once rounded to cents, so nothing changes.
    f.pdv.setCartDiscount(4.001);

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(linesOf(f.pdv), QStringLiteral("p1 x1 @10"));
}

TEST(PdvCart, takesADiscountUpToTheSubtotal)
{
    PdvFixture f;
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.setCartDiscount(10);
    EXPECT_DOUBLE_EQ(f.pdv.cartNetTotal(), 0);
    // 10.01 is one cent over the subtotal and -0.01 one cent under zero. NaN needs its own case
    // because ordered comparisons with it are false, so a plain range test could let it through.
    for (double discount : {10.01, -0.01, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(failureOf([&] { f.pdv.setCartDiscount(discount); }),
                  QStringLiteral("ArgumentError: O desconto deve estar entre zero e o subtotal do "
                                 "pedido."));
    }
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 10);
}

TEST(PdvCart, bindsTheDiscountTargetToTheExactCart)
{
    PdvFixture f;
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.updateQuantity(QStringLiteral("p1"), 2);
    // The target holds the discount in cents and the id, quantity and price of the lines. It
    // follows from these alone, so going to 3 units and back to 2 gives the same text again, while
    // 5.01 (501 cents) gives another.
    const QString target = f.pdv.discountTarget(5);
    EXPECT_EQ(target, QStringLiteral(R"({"discountCents":500,"items":[["p1",2.0,10.0]]})"));

    f.pdv.updateQuantity(QStringLiteral("p1"), 3);
    EXPECT_NE(f.pdv.discountTarget(5), target);
    f.pdv.updateQuantity(QStringLiteral("p1"), 2);
    EXPECT_EQ(f.pdv.discountTarget(5), target);
    EXPECT_NE(f.pdv.discountTarget(5.01), target);
    f.pdv.updateUnitPrice(QStringLiteral("p1"), 9.99);
    EXPECT_EQ(f.pdv.discountTarget(5),
              QStringLiteral(R"({"discountCents":500,"items":[["p1",2.0,9.99]]})"));
}

TEST(PdvCart, aSalespersonsDiscountNeedsConsentForThisVeryCart)
{
    PdvFixture f;
    f.operatorSession.bindSalesperson();
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    f.pdv.addItem(cartProduct(QStringLiteral("p1"), 10));
    OperatorSessionProvider &session = f.operatorSession.session;
    // The target is built at the call, so the consent fits the cart as it stands then;
    // consentFor(6) is bound to 600 cents and can't cover a discount of 5.
    const auto consentFor = [&](double discount) {
        return awaitTask(session.authorizeAdministrator(
            AuthorizationAction::discount, QStringLiteral("gerente@loja.com"),
            QStringLiteral("certa"), f.pdv.discountTarget(discount), std::nullopt));
    };

    EXPECT_EQ(failureTextOf([&] { f.pdv.setCartDiscount(5); }), kDiscountRefused);
    EXPECT_EQ(failureTextOf([&] { f.pdv.applyCartDiscount(5); }), kConsentMissing);
    EXPECT_EQ(failureTextOf([&] { f.pdv.applyCartDiscount(5, consentFor(6)); }), kConsentMissing);
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);

    const OperationAuthorization consent = consentFor(5);
    f.pdv.applyCartDiscount(5, consent);
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 5);
    EXPECT_EQ(f.pdv.discountAuthorization(), consent);
    // Consent for 5 doesn't open setCartDiscount to the salesperson, even for a smaller amount.
    EXPECT_EQ(failureTextOf([&] { f.pdv.setCartDiscount(4); }), kDiscountRefused);

    // A zero discount drops the consent; the next discount needs a new one.
    f.pdv.applyCartDiscount(0);
    EXPECT_FALSE(f.pdv.discountAuthorization());
    EXPECT_EQ(failureTextOf([&] { f.pdv.applyCartDiscount(5); }), kConsentMissing);
}

} // namespace
} // namespace pellacorda
