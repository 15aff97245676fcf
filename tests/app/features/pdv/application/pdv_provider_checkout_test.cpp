/*
 * Runs PdvProvider::checkout from its input to the stored sale and checks what it leaves in the
 * cart, the database, the till and the fake printers. The Checkout fixture opens the till and
 * fills the cart first, since a closed till or an empty cart is refused. A refusal comes before
 * the sale is written and leaves the cart as it was. Once the sale is stored the cart is emptied,
 * and a refresh or receipt that fails only sets a message on the provider. While the completion
 * hook runs, both progress flags are set and the cart is locked.
 */
#include "features/auth/domain/operator_failure.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/pdv_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::PdvFixture;
using fixtures::salePaymentOf;

const QString kPrintFailure =
    QStringLiteral("Venda salva. Não foi possível gerar ou enviar o comprovante.");
const QString kRefreshWarning =
    QStringLiteral("Venda registrada, mas não foi possível atualizar a tela do caixa.");

// Two units at 21.15, 42.30 in all, in the cart of a till that is open; paid with 50.00 in cash.
class Checkout : public PdvFixture
{
public:
    // Both adds go to one line of p1 with quantity 2, because the cart merges by product.
    Checkout()
    {
        openCash();
        const Product product = stock(QStringLiteral("p1"), 21.15);
        pdv.addItem(product);
        pdv.addItem(product);
    }

    // The default of 50.00 leaves 7.70 in change on 42.30. Fields not named here keep their
    // defaults, so discount, surcharge, notes and document are set by the tests that need them.
    CheckoutInput cashInput(double amount = 50)
    {
        return {.userId = QStringLiteral("conta-7"),
                .payments = {salePaymentOf(QStringLiteral("pay-1"), PaymentMethod::cash, amount)}};
    }

    // Blocks until the whole checkout is over, after-sale steps included, so a test can read the
    // provider's messages right after it.
    Sale checkout(CheckoutInput input) { return awaitTask(pdv.checkout(std::move(input))); }
    Sale checkout() { return checkout(cashInput()); }
};

TEST(PdvCheckout, refusesBeforeWritingAnythingAndKeepsTheCart)
{
    struct Row
    {
        const char *name;
        // Runs once the fixture and input are ready and may change either, so a row breaks one
        // condition of a checkout that would otherwise succeed.
        std::function<void(Checkout &, CheckoutInput &)> arrange;
        QString refusal;
    };
    // Several rows sit just past a limit: a discount of 42.31 on a subtotal of 42.30, 42.29 paid
    // on the same total, a discount or surcharge of -0.01, and notes one character over the 500
    // allowed.
    const Row rows[] = {
        {"empty cart", [](Checkout &f, CheckoutInput &) { f.pdv.clearCart(); },
         QStringLiteral("Bad state: ERROR_PDV_CART_EMPTY")},
        {"no active company",
         [](Checkout &f, CheckoutInput &) { f.database().exec("UPDATE issuer SET is_active = 0"); },
         QStringLiteral("Bad state: Cadastre sua empresa (filial) antes de registrar vendas no "
                        "PDV.")},
        {"discount below zero", [](Checkout &, CheckoutInput &in) { in.discount = -0.01; },
         QStringLiteral("Invalid argument(s): Desconto inválido para o pedido.")},
        {"discount above the subtotal", [](Checkout &, CheckoutInput &in) { in.discount = 42.31; },
         QStringLiteral("Invalid argument(s): Desconto inválido para o pedido.")},
        {"discount not a number", [](Checkout &, CheckoutInput &in) { in.discount = std::nan(""); },
         QStringLiteral("Invalid argument(s): Desconto inválido para o pedido.")},
        {"customer document",
         [](Checkout &, CheckoutInput &in) { in.customerDocument = QStringLiteral("123.456"); },
         QStringLiteral("Invalid argument(s): Informe um CPF com 11 números ou um CNPJ válido.")},
        {"nobody signed in",
         [](Checkout &f, CheckoutInput &) {
             f.operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
         },
         QStringLiteral("Faça login para continuar.")},
        {"a salesperson's discount without consent",
         [](Checkout &f, CheckoutInput &in) {
             f.operatorSession.bindSalesperson();
             in.discount = 2.3;
         },
         QStringLiteral("Esta operação exige autorização de um administrador.")},
        {"surcharge below zero", [](Checkout &, CheckoutInput &in) { in.surcharge = -0.01; },
         QStringLiteral("Invalid argument(s): Acréscimo inválido.")},
        {"notes over 500 characters",
         [](Checkout &, CheckoutInput &in) { in.notes = QString(501, QLatin1Char('a')); },
         QStringLiteral("Invalid argument(s): Dados de produção excedem o limite de 500 "
                        "caracteres.")},
        {"paid short", [](Checkout &f, CheckoutInput &in) { in = f.cashInput(42.29); },
         QStringLiteral("Invalid argument(s): ERROR_SALE_PAID_INSUFFICIENT")},
        {"a card paid over the total",
         [](Checkout &, CheckoutInput &in) {
             // Change can be given only out of cash, so the same 50 that passes as cash, with 7.70
             // back, is refused on a card.
             in.payments = {salePaymentOf(QStringLiteral("pay-1"), PaymentMethod::creditCard, 50)};
         },
         QStringLiteral("Invalid argument(s): ERROR_SALE_CHANGE_INVALID_FOR_ELECTRONIC")},
        {"till closed",
         [](Checkout &f, CheckoutInput &) { f.database().exec("DELETE FROM cash_session"); },
         QStringLiteral("Bad state: Caixa fechado. Abra o caixa antes de registrar vendas.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, since a row may delete the till session, deactivate the
        // company or change the operator.
        Checkout f;
        CheckoutInput input = f.cashInput();
        row.arrange(f, input);
        // Taken after arrange, because arrange itself may empty the cart or alter rows; the
        // comparison below has to show only what the refused checkout changed, which must be
        // nothing.
        const QList<CartItem> cart = f.pdv.items();
        const QStringList stored = f.everyRow();

        EXPECT_EQ(failureTextOf([&] { f.checkout(input); }), row.refusal);

        EXPECT_FALSE(f.pdv.isCheckoutInProgress());
        EXPECT_FALSE(f.pdv.isProcessing());
        EXPECT_EQ(f.pdv.items(), cart);
        EXPECT_EQ(f.everyRow(), stored);
        EXPECT_FALSE(f.pdv.lastSale());
        EXPECT_TRUE(f.receipts.printed.empty());
    }
}

TEST(PdvCheckout, storesTheSaleWithItsChangeAndEmptiesTheCart)
{
    Checkout f;
    CheckoutInput input = f.cashInput();
    // Surrounding blanks are cut from the notes and the punctuation from the document, leaving its
    // 11 digits.
    input.notes = QStringLiteral("  sem cebola  ");
    input.customerDocument = QStringLiteral("123.456.789-09");
    const Sale sale = f.checkout(input);

    EXPECT_DOUBLE_EQ(sale.totalAmount(), 42.30);
    EXPECT_DOUBLE_EQ(sale.paidAmount(), 50);
    EXPECT_DOUBLE_EQ(sale.changeAmount(), 7.70);
    // The operator is who is signed in; the account handed in is only the sale's user.
    EXPECT_EQ(sale.operatorId(), QStringLiteral("adm-1"));
    EXPECT_EQ(sale.operatorName(), QStringLiteral("Ana"));
    EXPECT_EQ(sale.userId(), QStringLiteral("conta-7"));
    EXPECT_EQ(sale.productionNotes(), QStringLiteral("sem cebola"));
    EXPECT_EQ(sale.customerDocument(), QStringLiteral("12345678909"));
    EXPECT_EQ(sale.createdAt(), f.now);
    EXPECT_EQ(sale.status(), SaleStatus::pendingSync);
    ASSERT_EQ(sale.items().size(), 1);
    EXPECT_EQ(sale.items()[0].saleId(), sale.id());
    EXPECT_EQ(sale.payments()[0].saleId(), sale.id());
    EXPECT_EQ(QUuid::fromString(sale.id()).version(), QUuid::Random);

    EXPECT_TRUE(f.pdv.isEmpty());
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
    EXPECT_EQ(f.pdv.lastSale(), sale);
    EXPECT_FALSE(f.pdv.isCheckoutInProgress());
    EXPECT_FALSE(f.pdv.isProcessing());
    EXPECT_FALSE(f.pdv.receiptError());
    EXPECT_FALSE(f.pdv.receiptNotice());
    ASSERT_EQ(f.receipts.printed.size(), 1u);

    ASSERT_TRUE(f.sales.getSaleById(sale.id()));
    const QList<CashMovement> movements = f.cash.getActiveSession()->movements();
    ASSERT_EQ(movements.size(), 1);
    // The till records what the sale brings in, 42.30, not the 50.00 handed over, because 7.70
    // went back as change.
    EXPECT_DOUBLE_EQ(movements[0].amount(), 42.30);
    // Two units sold out of the 50 that the fixture puts in stock.
    EXPECT_EQ(f.valueOf("SELECT stock_quantity FROM product WHERE id = 'p1'"), "48.0");

    // The dialog confirming again finds an empty cart: no second sale, movement or write-off.
    EXPECT_EQ(failureTextOf([&] { f.checkout(); }),
              QStringLiteral("Bad state: ERROR_PDV_CART_EMPTY"));
    EXPECT_EQ(f.sales.getAllSales().size(), 1);
    EXPECT_EQ(f.cash.getActiveSession()->movements().size(), 1);
}

TEST(PdvCheckout, storesNotesUpToTheLimitAndBlankNotesAsNone)
{
    // Exactly 500 characters is still allowed; the table above refuses 501. Three blanks are
    // trimmed to nothing and stored as no notes rather than as an empty string.
    for (const auto &[notes, stored] :
         {std::pair{QString(500, QLatin1Char('x')), std::optional(QString(500, QLatin1Char('x')))},
          std::pair{QStringLiteral("   "), std::optional<QString>()}}) {
        Checkout f;
        CheckoutInput input = f.cashInput();
        input.notes = notes;
        EXPECT_EQ(f.checkout(input).productionNotes(), stored);
    }
}

TEST(PdvCheckout, holdsTheCartWhileTheSaleIsFinishedAndRefusesASecondCheckout)
{
    Checkout f;
    QStringList seen;
    // The hook runs once the sale is stored, which is why it counts 1, but before checkout
    // returns, so edits and a nested checkout must still be refused. The calls are wrapped in
    // failureTextOf so that their errors are recorded here; one that left the hook would be taken
    // for a failed refresh.
    f.pdv.setOnSaleCompleted([&]() -> QCoro::Task<> {
        seen << (f.pdv.isProcessing() && f.pdv.isCheckoutInProgress() ? "both flags" : "flag off")
             << failureTextOf([&] { f.pdv.addItem(fixtures::cartProduct("p2", 1)); })
             << failureTextOf([&] { f.pdv.updateQuantity(QStringLiteral("p1"), 1); })
             << failureTextOf([&] { f.pdv.setCartDiscount(1); })
             << failureTextOf([&] { f.pdv.clearCart(); }) << failureTextOf([&] { f.checkout(); })
             << QString::number(f.sales.getAllSales().size());
        co_return;
    });
    f.checkout();

    const QString wait = QStringLiteral("Bad state: Aguarde a venda em processamento.");
    EXPECT_EQ(seen, QStringList({"both flags", wait, wait, wait, wait,
                                 "Bad state: Uma venda já está em processamento.", "1"}));
    EXPECT_EQ(f.sales.getAllSales().size(), 1);
}

TEST(PdvCheckout, aSalespersonsDiscountNeedsItsConsentToMatchTheCartAtCheckout)
{
    Checkout f;
    f.operatorSession.bindSalesperson();
    const OperationAuthorization consent =
        awaitTask(f.operatorSession.session.authorizeAdministrator(
            AuthorizationAction::discount, QStringLiteral("gerente@loja.com"),
            QStringLiteral("certa"), f.pdv.discountTarget(2.3), std::nullopt));
    f.pdv.applyCartDiscount(2.3, consent);
    // 42.30 less 2.30 is 40.00, paid to the cent, so the change is 0.
    CheckoutInput input = f.cashInput(40);
    input.discount = 2.3;

    // The third unit changes the discount target, so the consent no longer fits. The subtotal is
    // now 63.45 and 40 would be too little as well, but the consent is checked first and gives the
    // text expected here.
    f.pdv.updateQuantity(QStringLiteral("p1"), 3);
    EXPECT_EQ(failureTextOf([&] { f.checkout(input); }),
              QStringLiteral("Esta operação exige autorização de um administrador."));
    EXPECT_TRUE(f.sales.getAllSales().isEmpty());

    // Back at two units the target is the same text as when the consent was given. The refused
    // checkout hasn't spent it, so the sale goes through.
    f.pdv.updateQuantity(QStringLiteral("p1"), 2);
    const Sale sale = f.checkout(input);
    EXPECT_EQ(sale.operatorId(), QStringLiteral("seller-1"));
    EXPECT_EQ(sale.discountAuthorizedBy(), QStringLiteral("adm-9"));
    EXPECT_EQ(sale.discountAuthorizedByName(), QStringLiteral("Carla"));
    EXPECT_EQ(sale.discountAuthorizedAt(), consent.issuedAt);
    EXPECT_DOUBLE_EQ(sale.changeAmount(), 0);
    EXPECT_FALSE(f.pdv.discountAuthorization());
    // Used once: the same consent no longer covers a cart like it.
    f.pdv.addItem(fixtures::cartProduct(QStringLiteral("p1"), 21.15));
    f.pdv.addItem(fixtures::cartProduct(QStringLiteral("p1"), 21.15));
    EXPECT_EQ(failureTextOf([&] { f.pdv.applyCartDiscount(2.3, consent); }),
              QStringLiteral("Esta operação exige autorização de um administrador."));
}

TEST(PdvCheckout, reportsEachAfterSaleOutcomeInItsOwnTextAndKeepsTheSale)
{
    struct Row
    {
        const char *name;
        std::function<void(Checkout &)> arrange;
        // In the rows below an empty value means the provider must hold no such message, so a row
        // also proves that its outcome doesn't spill into the other texts.
        std::optional<QString> cashSyncWarning;
        std::optional<QString> receiptError;
        std::optional<QString> receiptNotice;
        std::optional<QString> ticketNotice;
        std::optional<QString> ticketWarning;
    };
    const QString pdf = QStringLiteral("/docs/Pellacorda/Comprovantes/Venda_1.pdf");
    const QString pdfSaved = QStringLiteral("Comanda não enviada à impressora. PDF de "
                                            "contingência salvo em: /docs/Comanda_Producao.pdf.");
    const Row rows[] = {
        {"printed", [](Checkout &) {}, {}, {}, {}, {}, {}},
        {"a failing printer",
         [](Checkout &f) { f.receipts.fails = true; },
         {},
         kPrintFailure,
         {},
         {},
         {}},
        {"a PDF saved",
         [&](Checkout &f) { f.receipts.pdfPath = pdf; },
         {},
         {},
         QStringLiteral("PDF salvo em: ") + pdf,
         {},
         {}},
        {"a PDF saved and not opened",
         [&](Checkout &f) {
             f.receipts.pdfPath = pdf;
             f.receipts.pdfOpenFails = true;
         },
         {},
         {},
         QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente em: ") + pdf,
         {},
         {}},
        {"a failing refresh",
         [](Checkout &f) {
             f.pdv.setOnSaleCompleted([]() -> QCoro::Task<> {
                 throw StateError(QStringLiteral("Nenhum objeto compartilhado."));
                 // Not reached, but its presence makes the lambda a coroutine, so the StateError
                 // is kept in the Task and surfaces when the Task is awaited.
                 co_return;
             });
         },
         kRefreshWarning,
         {},
         {},
         {},
         {}},
        {"a refresh that cannot start",
         [](Checkout &f) {
             // With no co_return this is an ordinary function: the StateError leaves the call
             // itself before a Task exists, and checkout has to turn that into the same warning.
             f.pdv.setOnSaleCompleted(
                 []() -> QCoro::Task<> { throw StateError(QStringLiteral("sem caixa")); });
         },
         kRefreshWarning,
         {},
         {},
         {},
         {}},
        {"a kitchen ticket sent",
         [](Checkout &f) { f.database().exec("UPDATE product SET print_production_order = 1"); },
         {},
         {},
         {},
         QStringLiteral("Comanda de produção enviada à fila de impressão. Confira a saída na "
                        "impressora."),
         {}},
        {"a kitchen ticket saved as PDF",
         [&](Checkout &f) {
             // The cart was filled before this update, so the ticket depends on the flag in the
             // product row at checkout, not on the product handed to the cart.
             f.database().exec("UPDATE product SET print_production_order = 1");
             // The second field is the message, which the provider passes on unchanged as the
             // warning.
             f.kitchen.result = {QStringLiteral("pdf_saved"), pdfSaved,
                                 QStringLiteral("/docs/Comanda_Producao.pdf")};
         },
         {},
         {},
         {},
         {},
         pdfSaved},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Checkout f;
        row.arrange(f);
        const Sale sale = f.checkout();

        EXPECT_TRUE(f.sales.getSaleById(sale.id()));
        EXPECT_TRUE(f.pdv.isEmpty());
        EXPECT_EQ(f.pdv.lastSale(), sale);
        EXPECT_EQ(f.pdv.cashSyncWarning(), row.cashSyncWarning);
        EXPECT_EQ(f.pdv.receiptError(), row.receiptError);
        EXPECT_EQ(f.pdv.receiptNotice(), row.receiptNotice);
        EXPECT_EQ(f.pdv.productionOrderNotice(), row.ticketNotice);
        EXPECT_EQ(f.pdv.productionOrderWarning(), row.ticketWarning);
        EXPECT_EQ(f.receipts.printed.size(), 1u);
        // One ticket where the row expects a ticket text, none otherwise, as the product isn't
        // marked for the kitchen by default.
        EXPECT_EQ(f.kitchen.printed.size(), row.ticketNotice || row.ticketWarning ? 1u : 0u);
    }
}

TEST(PdvCheckout, retriesTheReceiptOnRequest)
{
    Checkout f;
    f.receipts.fails = true;
    const Sale sale = f.checkout();
    ASSERT_EQ(f.pdv.receiptError(), kPrintFailure);

    // retryReceipt replaces the messages of the attempt before it: success clears the error left
    // by checkout.
    f.receipts.fails = false;
    EXPECT_TRUE(awaitTask(f.pdv.retryReceipt(sale)));
    EXPECT_FALSE(f.pdv.receiptError());
    EXPECT_FALSE(f.pdv.receiptNotice());

    f.receipts.pdfPath = QStringLiteral("/docs/Venda_1.pdf");
    EXPECT_TRUE(awaitTask(f.pdv.retryReceipt(sale)));
    EXPECT_EQ(f.pdv.receiptNotice(), QStringLiteral("PDF salvo em: /docs/Venda_1.pdf"));

    // A new failure sets the error again and drops the notice of the earlier PDF, so the two don't
    // stand together.
    f.receipts.fails = true;
    EXPECT_FALSE(awaitTask(f.pdv.retryReceipt(sale)));
    EXPECT_EQ(f.pdv.receiptError(), kPrintFailure);
    EXPECT_FALSE(f.pdv.receiptNotice());

    // Without an operator retryReceipt throws instead of returning false, and does so before
    // printing. The fake counts failed attempts too, so the count stays at 4: one by checkout and
    // three by the retries above.
    f.operatorSession.session.bindCompany(std::nullopt, false, std::nullopt);
    EXPECT_THROW(awaitTask(f.pdv.retryReceipt(sale)), OperatorFailure);
    EXPECT_EQ(f.receipts.printed.size(), 4u);
    EXPECT_EQ(f.sales.getAllSales().size(), 1);
}

} // namespace
} // namespace pellacorda
