/*
 * Drives the checkout dialog with keys and clicks over a cart of 42.30 and checks what reaches the
 * database. The fixture opens the till, fills the cart and shows the dialog on a counter window; a
 * test adjusts its settings, apps or sync provider, calls open(), acts, and reads the outcome and
 * the stored rows. Widgets are found by object name, and the event loop is settled after actions
 * because lookups, storing and closing finish in later turns. Refusals are checked by their text
 * and by the absence of a stored sale.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/widgets/busy_button.h"
#include "features/auth/ui/administrator_authorization_dialog.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "features/pdv/infrastructure/sqlite_checkout_app_repository.h"
#include "features/pdv/ui/checkout_app_selector.h"
#include "features/pdv/ui/checkout_customer_search_dialog.h"
#include "features/pdv/ui/checkout_dialog.h"
#include "features/pdv/ui/checkout_installments.h"
#include "features/sync/application/sync_provider.h"
#include "support/connecting_cloud_session.h"
#include "support/customer_provider_fixture.h"
#include "support/dialog_outcome.h"
#include "support/pdv_fixture.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotimer.h>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace pellacorda {
namespace {

using fixtures::settle;

// One row of the payment table in the form the tests compare. Equality covers all three fields and
// is exact on the value, which suits amounts read back as they were stored.
struct StoredPayment
{
    QString method;
    double value;
    qint64 installments;

    bool operator==(const StoredPayment &) const = default;
    // GoogleTest finds this by argument lookup and uses it in failure messages, for instance "cash
    // 50 in 1".
    friend void PrintTo(const StoredPayment &payment, std::ostream *out)
    {
        *out << payment.method.toStdString() << " " << payment.value << " in "
             << payment.installments;
    }
};
using Payments = std::vector<StoredPayment>;

// Two units at 21.15 (42.30) in the cart of an open till, with the checkout open over the real
// controller and stores, on the counter's window.
class Checkout : public fixtures::PdvFixture
{
public:
    Checkout()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        // The till is opened here because a sale is refused without one; a test that wants that
        // refusal deletes the session again.
        openCash();
        // Adding the same product twice makes one line of quantity 2, so setting the unit price of
        // "p1" to 25 later turns the total into 50.00.
        const Product product = stock(QStringLiteral("p1"), 21.15);
        pdv.addItem(product);
        pdv.addItem(product);
        screen.resize(1366, 768);
        screen.show();
    }

    // Settings, apps and sync provider are handed over here, so tests change them beforehand. The
    // signed-in user is read through a callback and may be reset while the dialog is open.
    void open()
    {
        outcome =
            fixtures::startDialog(CheckoutDialog::show({.pdv = pdv,
                                                        .operatorSession = operatorSession.session,
                                                        .consent = consent,
                                                        .settings = settings,
                                                        .customers = &customers.provider,
                                                        .apps = apps,
                                                        .sync = sync,
                                                        .signedInUser = [this] { return user; }},
                                                       &screen));
        // A plain pointer, valid only while the dialog is open. After a sale the tests look at
        // `outcome` and the database instead.
        dialog = screen.findChild<CheckoutDialog *>();
        ASSERT_NE(dialog, nullptr);
    }

    // Reports a missing widget by its name and still returns the null pointer: the fatal ASSERT
    // form cannot be used in a function that returns a value.
    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = dialog->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString text(const QString &name) { return find<QLabel>(name)->text(); }
    QLineEdit *amount() { return find<QLineEdit>(QStringLiteral("checkout_amount")); }
    // Gives an empty text while the error line is hidden, so tests compare what the operator sees
    // and not a message left over in the label.
    QString error()
    {
        auto *line = find<QLabel>(QStringLiteral("checkout_error_text"));
        return line->isVisible() ? line->text() : QString();
    }
    // Sends the key to the dialog unless a target is given, whichever widget has the focus, and
    // lets the work it starts run before returning.
    void key(Qt::Key key, QWidget *target = nullptr)
    {
        QTest::keyClick(target ? target : static_cast<QWidget *>(dialog), key);
        settle();
    }
    // Digits enter as cents from the right: "5000" reads 50,00. They are added to the text already
    // there unless it is selected.
    void type(const QString &digits)
    {
        QTest::keyClicks(amount(), digits);
        settle();
    }
    void press(const QString &button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        settle();
    }
    // In split mode: the method of `methodKey` pays the typed amount.
    void addSplitPayment(Qt::Key methodKey, const QString &digits)
    {
        // The method comes first because choosing it fills in the remaining balance, which then
        // has to be cleared before the digits are typed.
        key(methodKey);
        amount()->clear();
        type(digits);
        press(QStringLiteral("add_payment_button"));
    }
    // The visible notice with that name, or nothing.
    QString notice(const QString &name)
    {
        // Looked up on the window because notices remain there after the dialog has closed.
        auto *bar = screen.findChild<QWidget *>(name);
        if (!bar || !bar->isVisible())
            return {};
        return bar->findChild<QLabel *>(QStringLiteral("snack_bar_text"))->text();
    }

    int storedSales() { return database().execAndGet("SELECT COUNT(*) FROM sale").getInt(); }
    std::vector<StoredPayment> storedPayments()
    {
        // Payments of one sale may share a creation time, so the row id settles their order as the
        // order of insertion.
        SQLite::Statement query(database(),
                                "SELECT payment_method_id, value, installments FROM payment "
                                "ORDER BY created_date, rowid");
        std::vector<StoredPayment> rows;
        while (query.executeStep())
            rows.push_back({QString::fromStdString(query.getColumn(0).getString()),
                            query.getColumn(1).getDouble(), query.getColumn(2).getInt64()});
        return rows;
    }
    // Reads the first row returned, so it is meant for tests with a single sale, like
    // saleColumn().
    double storedChange() { return database().execAndGet("SELECT change FROM sale").getDouble(); }
    std::string saleColumn(const char *column)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement; the
        // callers pass literals.
        SQLite::Statement query(database(), std::string("SELECT ") + column + " FROM sale");
        if (!query.executeStep() || query.getColumn(0).isNull())
            return "<none>";
        return query.getColumn(0).getString();
    }
    // What each payment of a sale added to the till's records, with the change already taken off
    // cash.
    std::vector<double> cashMovements()
    {
        SQLite::Statement query(database(),
                                "SELECT amount FROM cash_movement WHERE type = 'sale' ORDER BY "
                                "created_at, rowid");
        std::vector<double> amounts;
        while (query.executeStep())
            amounts.push_back(query.getColumn(0).getDouble());
        return amounts;
    }

    std::optional<User> user = User{.userId = QStringLiteral("conta-7"),
                                    .userName = QStringLiteral("Ana"),
                                    .role = QStringLiteral("admin"),
                                    .userEmail = QStringLiteral("ana@example.com")};
    // Every method offered, in the default order.
    std::optional<PaymentSettings> settings = [] {
        PaymentSettingsFields fields = PaymentSettings::defaults().fields();
        // The defaults leave some methods switched off. Copying the order into the active list
        // offers each method in it without changing their order.
        fields.active = fields.order;
        return PaymentSettings(fields);
    }();
    fixtures::CustomerProviderFixture customers;
    SqliteCheckoutAppRepository storedApps{service()};
    // A pointer so that a test can put in its own repository, or null for a shop that offers no
    // apps.
    CheckoutAppRepository *apps = &storedApps;
    // Null means no cloud connection for the dialog to wait on.
    SyncProvider *sync = nullptr;
    DialogAdministratorConsentPrompt consent{operatorSession.session};
    QWidget screen;
    std::shared_ptr<fixtures::DialogOutcome<bool>> outcome;
    CheckoutDialog *dialog = nullptr;
};

TEST(CheckoutDialogTest, opensOnTheFirstMethodWithTheNetTotalProposedAndTheFocusOnTheDialog)
{
    Checkout f;
    f.open();
    EXPECT_EQ(f.text(QStringLiteral("checkout_total_text")), QStringLiteral("R$ 42,30"));
    EXPECT_EQ(f.amount()->text(), QStringLiteral("42,30"));
    EXPECT_EQ(f.text(QStringLiteral("checkout_change_text")), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(f.dialog->selectedMethod(), PaymentMethod::cash);
    // The focus stays on the dialog, so the function keys and Enter work at once and digits do not
    // change the proposed amount.
    EXPECT_FALSE(f.amount()->hasFocus());
    const QStringList labels = {"Dinheiro", "Pix", "Débito", "Crédito"};
    const QStringList keys = {"cash", "pix", "debitCard", "creditCard"};
    // Only the beginning is compared, because a card's text may go on after the method's label.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(
            f.find<QAbstractButton>("payment_chip_" + keys[i])->text().startsWith(labels[i]));
    EXPECT_TRUE(fixtures::saveScreenshot(f.screen, QStringLiteral("checkout_default.png")));
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_dialog.png")));
}

// F2, 5000, Enter: the amount field's own Enter and the dialog's make one sale, not two.
TEST(CheckoutDialogTest, aCashSaleByKeysAloneStoresOnePaymentWithItsChange)
{
    Checkout f;
    f.open();
    f.key(Qt::Key_F2);
    EXPECT_TRUE(f.amount()->hasFocus());
    // F2 selects the proposed amount, so the digits that follow replace it instead of being added
    // to it.
    EXPECT_EQ(f.amount()->selectedText(), QStringLiteral("42,30"));
    f.type(QStringLiteral("5000"));
    // 50.00 received for 42.30 gives 7.70 back.
    EXPECT_EQ(f.text(QStringLiteral("checkout_change_text")), QStringLiteral("R$ 7,70"));
    // Sent to the field itself, the place where Enter could be handled twice.
    f.key(Qt::Key_Return, f.amount());
    settle();
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_TRUE(f.outcome->answer);
    EXPECT_EQ(f.storedSales(), 1);
    EXPECT_EQ(f.storedPayments(), (Payments{{"cash", 50, 1}}));
    EXPECT_DOUBLE_EQ(f.storedChange(), 7.7);
    // The payment row keeps the 50 handed over, while the till's movement counts 42.30, the amount
    // that stays after the change.
    EXPECT_EQ(f.cashMovements(), std::vector<double>{42.3});
    EXPECT_TRUE(f.pdv.isEmpty());
}

// The digits fill the amount from the cents up: 123456 becomes 1.234,56. A 7 typed over the
// selected text starts again at 0,07.
TEST(CheckoutDialogTest, typedDigitsAndPastedMoneyFillTheAmountAsCents)
{
    Checkout f;
    f.open();
    f.key(Qt::Key_F2);
    f.type(QStringLiteral("123456"));
    EXPECT_EQ(f.amount()->text(), QStringLiteral("1.234,56"));
    f.amount()->selectAll();
    // The keypad modifier makes this the number block's 7, which has to count as a digit like the
    // one in the main row.
    QTest::keyClick(f.amount(), Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(f.amount()->text(), QStringLiteral("0,07"));
}

TEST(CheckoutDialogTest, otherMethodsPayTheNetTotalWhateverTheField)
{
    Checkout f;
    f.open();
    f.key(Qt::Key_F3);
    // Only cash can be received in excess, so for Pix the field just shows the net total and
    // refuses typing.
    EXPECT_TRUE(f.amount()->isReadOnly());
    EXPECT_EQ(f.amount()->text(), QStringLiteral("42,30"));
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.storedPayments(), (Payments{{"pix", 42.3, 1}}));
}

// Fifty reais in the cart: Pix 20, then the split's refusals and the cash that gives change.
TEST(CheckoutDialogTest, splitPaymentGathersPaymentsAndOnlyCashMayExceedTheBalance)
{
    // Two units at 25 make the 50.00 that the amounts below are split from.
    Checkout f;
    f.pdv.updateUnitPrice(QStringLiteral("p1"), 25);
    f.open();
    f.key(Qt::Key_F10);
    ASSERT_TRUE(f.dialog->isSplit());
    // An order paid in an app is paid whole, so its card is switched off while the payment is
    // being split.
    EXPECT_FALSE(f.find<QAbstractButton>(QStringLiteral("payment_chip_app"))->isEnabled());
    f.key(Qt::Key_F3);
    f.amount()->clear();
    f.type(QStringLiteral("2000"));
    f.press(QStringLiteral("add_payment_button"));
    // 50.00 less the 20.00 by Pix leaves 30.00, which is also proposed as the next amount.
    EXPECT_EQ(f.text(QStringLiteral("checkout_remaining_text")),
              QStringLiteral("Restante: R$ 30,00"));
    EXPECT_EQ(f.amount()->text(), QStringLiteral("30,00"));

    f.key(Qt::Key_F4);
    f.amount()->clear();
    // 30,01 is one cent above the balance. The debit card is refused and the list keeps its single
    // payment.
    f.type(QStringLiteral("3001"));
    f.press(QStringLiteral("add_payment_button"));
    EXPECT_EQ(f.error(), QStringLiteral("Pagamentos com Cartão de Débito não podem exceder o saldo "
                                        "restante (R$ 30,00)."));
    EXPECT_EQ(f.dialog->payments().size(), 1);

    f.key(Qt::Key_F2);
    // No clearing is needed here, since F2 has selected the text. Cash of 40.00 against the
    // remaining 30.00 is accepted and gives 10.00 back.
    f.type(QStringLiteral("4000"));
    f.press(QStringLiteral("add_payment_button"));
    EXPECT_EQ(f.error(), QString());
    EXPECT_EQ(f.text(QStringLiteral("checkout_change_text")), QStringLiteral("R$ 10,00"));
    // The balance is covered, so there is nothing left to add.
    EXPECT_FALSE(f.find<QAbstractButton>(QStringLiteral("add_payment_button"))->isEnabled());
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_split.png")));

    // Key_Enter is the number block's key; the main one is Key_Return. Both must confirm.
    f.key(Qt::Key_Enter);
    ASSERT_TRUE(f.outcome->finished);
    const std::vector<StoredPayment> payments = f.storedPayments();
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].method, QStringLiteral("pix"));
    EXPECT_EQ(payments[1].method, QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(f.storedChange(), 10);
    // Pix brings 20, and the 40 in cash less its 10 of change brings 30: together the sale's 50.
    EXPECT_EQ(f.cashMovements(), (std::vector<double>{20, 30}));
}

// Leaving split mode throws away the payments gathered and proposes the whole total again.
// Confirming in split mode with an uncovered balance takes the proposed amount as the last
// payment.
TEST(CheckoutDialogTest, confirmingInSplitModeAddsTheProposedRestAndTurningSplitOffDropsAll)
{
    Checkout f;
    f.pdv.updateUnitPrice(QStringLiteral("p1"), 25);
    f.open();
    f.key(Qt::Key_F10);
    f.addSplitPayment(Qt::Key_F3, QStringLiteral("2000"));
    f.key(Qt::Key_F10);
    EXPECT_TRUE(f.dialog->payments().isEmpty());
    EXPECT_EQ(f.amount()->text(), QStringLiteral("50,00"));

    f.key(Qt::Key_F10);
    f.amount()->clear();
    f.type(QStringLiteral("2000"));
    f.press(QStringLiteral("add_payment_button"));
    // No second payment was added by hand: the 30,00 standing in the field becomes one at this
    // point.
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    const std::vector<StoredPayment> payments = f.storedPayments();
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_DOUBLE_EQ(payments[1].value, 30);
}

// Amounts compare in whole cents: no cent too many for a card, none missing.
TEST(CheckoutDialogTest, refusesTheConfirmationAndKeepsEverything)
{
    // Each row starts from a freshly opened dialog. `arrange` brings it into a state that must be
    // refused; an empty `refusal` means that any message will do.
    struct Row
    {
        const char *name;
        std::function<void(Checkout &)> arrange;
        QString refusal;
    };
    const Row rows[] = {
        {"cash below the total",
         [](Checkout &f) {
             f.key(Qt::Key_F2);
             f.type(QStringLiteral("4000"));
         },
         QStringLiteral("O valor recebido deve ser maior ou igual a R$ 42,30")},
        {"one cent short in split mode",
         [](Checkout &f) {
             f.key(Qt::Key_F10);
             f.key(Qt::Key_F3);
             f.amount()->clear();
             // Pix pays 42.29 of the 42.30, which leaves the single cent the refusal names.
             f.type(QStringLiteral("4229"));
             f.press(QStringLiteral("add_payment_button"));
             // An index outside the list removes nothing: the refusal below still counts the
             // payment of 42.29.
             f.dialog->removePayment(-1);
             // Emptied so that confirming does not add the proposed last cent by itself, as it
             // would with the amount left in the field.
             f.amount()->clear();
         },
         QStringLiteral("Saldo restante a pagar: R$ 0,01")},
        {"app without an app", [](Checkout &f) { f.press(QStringLiteral("payment_chip_app")); },
         QStringLiteral("Selecione o aplicativo do pedido.")},
        {"nobody signed in", [](Checkout &f) { f.user.reset(); },
         QStringLiteral("Faça login para continuar.")},
        {"no open till", [](Checkout &f) { f.database().exec("DELETE FROM cash_session"); },
         QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, since the rows change the user, the till and the payments.
        Checkout f;
        f.apps = nullptr; // no delivery app is offered
        f.open();
        row.arrange(f);
        f.key(Qt::Key_F12);
        EXPECT_FALSE(f.outcome->finished);
        if (!row.refusal.isEmpty())
            EXPECT_EQ(f.error(), row.refusal);
        else
            EXPECT_FALSE(f.error().isEmpty());
        // A refusal has to leave the cart and the dialog as they were, so the operator can correct
        // the entry and confirm again.
        EXPECT_EQ(f.storedSales(), 0);
        EXPECT_FALSE(f.pdv.isEmpty());
        EXPECT_FALSE(f.dialog->isSubmitting());
        f.key(Qt::Key_Escape);
        EXPECT_TRUE(f.outcome->finished);
        // Escape ends the outcome too, but with the answer false.
        EXPECT_FALSE(f.outcome->answer);
    }
}

// The limit is exact for a method without change: 42,31 against a balance of 42.30 is refused. An
// empty field counts as zero, which is refused with a message of its own.
TEST(CheckoutDialogTest, cardPaymentsAboveTheBalanceAreRefusedToTheCent)
{
    Checkout f;
    f.open();
    f.key(Qt::Key_F10);
    f.key(Qt::Key_F3);
    f.amount()->clear();
    f.type(QStringLiteral("4231"));
    f.press(QStringLiteral("add_payment_button"));
    EXPECT_EQ(f.error(),
              QStringLiteral("Pagamentos com Pix não podem exceder o saldo restante (R$ 42,30)."));
    f.amount()->clear();
    f.press(QStringLiteral("add_payment_button"));
    EXPECT_EQ(f.error(), QStringLiteral("Informe um valor maior que zero para o pagamento."));
    EXPECT_TRUE(f.dialog->payments().isEmpty());
}

TEST(CheckoutDialogTest, aFreeSaleIsRefusedWithAMessage)
{
    Checkout f;
    // The discount equals the subtotal, so the total is zero; the amount field is then left empty
    // instead of showing 0,00.
    f.pdv.setCartDiscount(42.30);
    f.open();
    EXPECT_EQ(f.text(QStringLiteral("checkout_adjustments_text")),
              QStringLiteral("Subtotal: R$ 42,30 • Desconto: \u2212R$ 42,30"));
    EXPECT_EQ(f.amount()->text(), QString());
    f.key(Qt::Key_F12);
    EXPECT_EQ(f.error(), QStringLiteral("O total da venda deve ser maior que zero."));
    EXPECT_EQ(f.storedSales(), 0);
}

// The sale is complete although its receipt is not: the dialog closes with success and the warning
// moves to the window, with a button to print again.
TEST(CheckoutDialogTest, aReceiptThatFailsLeavesItsRetryOnTheWindow)
{
    Checkout f;
    // The fake printer fails from here on but still records each attempt.
    f.receipts.fails = true;
    f.open();
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    const QString warning = f.notice(QStringLiteral("receipt_error"));
    EXPECT_FALSE(warning.isEmpty());

    auto retry = [&f] {
        auto *bar = f.screen.findChild<QWidget *>(QStringLiteral("receipt_error"));
        ASSERT_NE(bar, nullptr);
        QAbstractButton *action = nullptr;
        // The notice may hold several buttons without names of their own, so the right one is
        // recognised by its label.
        for (QAbstractButton *button : bar->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("Tentar novamente"))
                action = button;
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(action, Qt::LeftButton);
        settle();
        settle();
    };
    // The printer still fails, so the same warning has to be there after the first retry.
    retry();
    EXPECT_EQ(f.notice(QStringLiteral("receipt_error")), warning);
    f.receipts.fails = false;
    retry();
    EXPECT_EQ(f.notice(QStringLiteral("receipt_error")), QString());
    // Three attempts: the checkout's own, the failed retry and the one that succeeded.
    EXPECT_EQ(f.receipts.printed.size(), 3u);
}

TEST(CheckoutDialogTest, creditInstalmentsFollowTheSettingsAndTheAmount)
{
    Checkout f;
    PaymentSettingsFields fields = f.settings->fields();
    fields.installments = true;
    // Given out of order on purpose: the dialog shows 2 first and keeps 3 behind the button for
    // more options.
    fields.parts = {3, 2, 6};
    f.settings = PaymentSettings(fields);
    f.open();
    auto *section = f.find<QWidget>(QStringLiteral("installments_dropdown"));
    EXPECT_FALSE(section->isVisible());
    f.key(Qt::Key_F5);
    ASSERT_TRUE(section->isVisible());
    // Each option ends with its share: 42.30 in two parts is 21.15.
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("configured_installment_2"))
                    ->text()
                    .endsWith(QStringLiteral("R$ 21,15")));
    EXPECT_FALSE(f.find<QWidget>(QStringLiteral("configured_installment_3"))->isVisible());
    f.press(QStringLiteral("installments_more_button"));
    f.press(QStringLiteral("configured_installment_3"));
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("configured_installment_3"))->isChecked());
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_installments.png")));
    // Enter confirms even though the last click was on an instalment option, and the count of 3
    // goes into the payment row.
    f.key(Qt::Key_Return);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.storedPayments(), (Payments{{"creditCard", 42.3, 3}}));
}

// Calls the rule directly, without a dialog. A count that is not allowed falls back to 1, a
// payment in one part, and is not an error.
TEST(CheckoutDialogTest, instalmentsOnlyForACreditCardAtOrAboveTheMinimum)
{
    PaymentSettingsFields fields = PaymentSettings::defaults().fields();
    fields.installments = true;
    const PaymentSettings on(fields);
    fields.installments = false;
    const PaymentSettings off(fields);
    // Thirty in three parts is allowed; the next lines change one condition at a time: the amount,
    // the count, the method, and the setting itself.
    EXPECT_EQ(installmentsFor(on, true, PaymentMethod::creditCard, 30, 3), 3);
    EXPECT_EQ(installmentsFor(on, true, PaymentMethod::creditCard, 9.99, 3), 1);
    EXPECT_EQ(installmentsFor(on, true, PaymentMethod::creditCard, 30, 4), 1);
    EXPECT_EQ(installmentsFor(on, true, PaymentMethod::debitCard, 30, 3), 1);
    EXPECT_EQ(installmentsFor(off, true, PaymentMethod::creditCard, 30, 3), 1);
    // With the second argument false the count is taken as given, although `off` has instalments
    // switched off: 15 stays 15. With true the same settings gave 1.
    EXPECT_EQ(installmentsFor(off, false, PaymentMethod::creditCard, 30, 15), 15);
}

// The shop offers every option; two customers are registered.
class CheckoutWithOptions : public Checkout
{
public:
    // Sets up the settings and customers before any dialog exists. Only the first customer has a
    // document and a phone, so lookups by either can find one customer at most.
    CheckoutWithOptions()
    {
        PaymentSettingsFields fields = settings->fields();
        fields.extras = {QStringLiteral("customer"), QStringLiteral("discount"),
                         QStringLiteral("surcharge"), QStringLiteral("notes")};
        settings = PaymentSettings(fields);
        customers.provider.createCustomer(fixtures::sampleCustomer(
            QStringLiteral("c-1"), QStringLiteral("Márcia Lima"), [](CustomerFields &c) {
                c.cpfCnpj = QStringLiteral("52998224725");
                c.phone = QStringLiteral("(11) 98888-7777");
            }));
        customers.provider.createCustomer(
            fixtures::sampleCustomer(QStringLiteral("c-2"), QStringLiteral("Marcos Dias")));
    }

    // The options start folded, so the header is clicked before anything is typed; the visible
    // customer field shows that they are open.
    void openOptions()
    {
        open();
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("checkout_options_header")),
                          Qt::LeftButton);
        settle();
        ASSERT_TRUE(customer()->isVisible());
    }
    QLineEdit *customer() { return find<QLineEdit>(QStringLiteral("checkout_customer_input")); }
};

TEST(CheckoutDialogTest, theCustomerFieldDecidesWhomTheSaleNames)
{
    struct Row
    {
        const char *name;
        QString typed;
        std::string id, customerName, document;
    };
    const Row rows[] = {
        {"a registered CPF", "52998224725", "c-1", "Márcia Lima", "52998224725"},
        {"an unregistered CPF", "11122233344", "<none>", "Consumidor Final", "11122233344"},
        {"a name without a choice", "Joana", "<none>", "Joana", "<none>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CheckoutWithOptions f;
        f.openOptions();
        QTest::keyClicks(f.customer(), row.typed);
        // Lets the lookup by document answer before the confirmation; without it the sale could go
        // through before the customer is known.
        settle();
        f.key(Qt::Key_F12);
        ASSERT_TRUE(f.outcome->finished);
        EXPECT_EQ(f.saleColumn("client_id"), row.id);
        // A document without a customer is stored under the general name "Consumidor Final" and
        // keeps its digits, while a typed name is stored without an id.
        EXPECT_EQ(f.saleColumn("client_name"), row.customerName);
        EXPECT_EQ(f.saleColumn("cpf_cnpj"), row.document);
    }
}

TEST(CheckoutDialogTest, aTypedCpfShowsWhoseItIsAndAnInvalidOneIsRefused)
{
    CheckoutWithOptions f;
    f.openOptions();
    QTest::keyClicks(f.customer(), QStringLiteral("52998224725"));
    settle();
    // The field formats the eleven digits by itself, and the line below it names the customer
    // found.
    EXPECT_EQ(f.customer()->text(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(f.text(QStringLiteral("checkout_customer_match")),
              QStringLiteral("Márcia Lima — 529.982.247-25"));
    f.customer()->clear();
    // Six digits are neither a CPF nor a CNPJ. Digits alone are taken for an unfinished document
    // and not for a customer's name, so the sale is refused.
    QTest::keyClicks(f.customer(), QStringLiteral("123456"));
    settle();
    f.key(Qt::Key_F12);
    EXPECT_FALSE(f.outcome->finished);
    EXPECT_EQ(f.error(), QStringLiteral("Informe um CPF com 11 números ou um CNPJ válido."));
    EXPECT_EQ(f.storedSales(), 0);
}

TEST(CheckoutDialogTest, aSuggestionPickedWithTheArrowsBecomesTheCustomer)
{
    CheckoutWithOptions f;
    f.openOptions();
    QTest::keyClicks(f.customer(), QStringLiteral("Mar"));
    settle();
    // While suggestions are shown the popup takes the arrows and Enter, so the keys are sent to it
    // and not to the field.
    auto *popup = f.customer()->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_suggestions.png")));
    // Accents folded, as the search dialog does: "Mar" finds Márcia too, after Marcos by name.
    QStringList suggested;
    for (int row = 0; row < popup->model()->rowCount(); ++row)
        suggested << popup->model()->index(row, 0).data().toString();
    EXPECT_EQ(suggested, (QStringList{QStringLiteral("Marcos Dias"),
                                      QStringLiteral("Márcia Lima — 529.982.247-25")}));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    settle();
    EXPECT_EQ(f.customer()->text(), QStringLiteral("Marcos Dias"));
    // The Enter that picked a suggestion must not go on to the dialog and confirm the sale.
    EXPECT_FALSE(f.outcome->finished);
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.saleColumn("client_id"), "c-2");
}

TEST(CheckoutDialogTest, adjustmentsRefillTheAmountAndReachTheSale)
{
    CheckoutWithOptions f;
    f.openOptions();
    auto *surcharge = f.find<QLineEdit>(QStringLiteral("checkout_surcharge_input"));
    QTest::keyClicks(surcharge, QStringLiteral("270"));
    settle();
    // 42.30 plus 2.70 is 45.00: a change in the adjustments replaces the amount that had been
    // proposed.
    EXPECT_EQ(f.amount()->text(), QStringLiteral("45,00"));
    EXPECT_EQ(f.text(QStringLiteral("checkout_adjustments_text")),
              QStringLiteral("Subtotal: R$ 42,30 • Acréscimo: +R$ 2,70"));
    auto *discount = f.find<QLineEdit>(QStringLiteral("checkout_discount_input"));
    QTest::keyClicks(discount, QStringLiteral("1050"));
    settle();
    EXPECT_EQ(discount->text(), QStringLiteral("10,50"));
    // 45.00 less the discount of 10.50.
    EXPECT_EQ(f.amount()->text(), QStringLiteral("34,50"));
    f.key(Qt::Key_F10);
    // The total must not move while payments are being gathered against it, so the discount is
    // locked in split mode. A note does not change the total and stays editable.
    EXPECT_FALSE(discount->isEnabled());
    EXPECT_TRUE(f.find<QWidget>(QStringLiteral("checkout_notes_button"))->isEnabled());
    f.key(Qt::Key_F10);
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    // These are numeric columns read as text, hence "10.5" and not "10.50".
    EXPECT_EQ(f.saleColumn("discount_value"), "10.5");
    EXPECT_EQ(f.saleColumn("surcharge_value"), "2.7");
    EXPECT_NE(f.notice(QStringLiteral("snack_bar")).size(), 0);
}

TEST(CheckoutDialogTest, aSavedNoteGoesToTheSaleTrimmed)
{
    CheckoutWithOptions f;
    f.openOptions();
    // Queued before the click that opens the editor, so it runs once the editor is up and waiting
    // for input, even if the click does not return until then.
    QTimer::singleShot(0, [&f] {
        auto *editor = f.dialog->findChild<QDialog *>(QStringLiteral("checkout_notes_dialog"));
        ASSERT_NE(editor, nullptr);
        // The spaces at both ends are there to be trimmed; the one inside has to stay.
        QTest::keyClicks(editor->findChild<QPlainTextEdit *>(), QStringLiteral("  Sem cebola "));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("checkout_notes_save")),
                          Qt::LeftButton);
    });
    QTest::mouseClick(f.find<QAbstractButton>(QStringLiteral("checkout_notes_button")),
                      Qt::LeftButton);
    settle();
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("checkout_notes_button"))
                    ->text()
                    .endsWith(QStringLiteral("Editar observação")));
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.saleColumn("production_notes"), "Sem cebola");
}

// The apps answer when the test says, or fail.
class HeldApps : public CheckoutAppRepository
{
public:
    // Looks at `released` every 5 ms and gives its answer only after it turns true, so a test
    // decides whether the apps arrive before or after something else. `fails` is read after the
    // wait and turns the answer into an exception.
    QCoro::Task<QList<CheckoutApp>> getActiveApps() override
    {
        constexpr std::chrono::milliseconds pause(5);
        while (!released)
            co_await QCoro::sleepFor(pause);
        if (fails)
            throw FormatError(QStringLiteral("Aplicativo de entrega inválido no banco local."));
        co_return builtInCheckoutApps();
    }
    void answer()
    {
        released = true;
        // Longer than the 5 ms between two looks, so the waiting coroutine wakes and finishes
        // before the test goes on.
        QTest::qWait(20);
        settle();
    }

    bool released = false;
    bool fails = false;
};

TEST(CheckoutDialogTest, anAppOrderCarriesTheAppChosenFromTheMenuByKeys)
{
    Checkout f;
    f.open();
    auto *selector = f.find<QAbstractButton>(QStringLiteral("checkout_app_selector"));
    EXPECT_FALSE(selector->isVisible());
    f.press(QStringLiteral("payment_chip_app"));
    ASSERT_TRUE(selector->isVisible());
    // iFood is chosen beforehand, so an app order can be confirmed without opening the menu.
    EXPECT_TRUE(selector->text().startsWith(QStringLiteral("iFood")));
    EXPECT_FALSE(f.find<QAbstractButton>(QStringLiteral("split_payment_button"))->isEnabled());
    // F10 must respect the disabled split button: the shortcut may not do what the button refuses.
    f.key(Qt::Key_F10);
    EXPECT_FALSE(f.dialog->isSplit());

    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Space);
    settle();
    auto *menu = f.dialog->findChild<QMenu *>(QStringLiteral("checkout_app_menu"));
    ASSERT_TRUE(menu && menu->isVisible());
    QStringList entries;
    for (QAction *entry : menu->actions())
        entries << entry->text();
    // The tick marks the current choice, and the others follow in the order of the built-in list.
    EXPECT_EQ(entries, (QStringList{"✓ iFood", "99Food", "Rappi", "Zé Delivery", "Keeta", "aiqfome",
                                    "Delivery Much"}));
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_app_menu.png")));
    EXPECT_TRUE(fixtures::saveScreenshot(*menu, QStringLiteral("checkout_app_marks.png")));
    // Down and Return go to the menu, which is a window of its own, and pick its second entry.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    EXPECT_FALSE(f.outcome->finished); // Enter picked the app and confirmed nothing
    EXPECT_EQ(f.dialog->selectedApp()->id, QStringLiteral("99food"));

    // Another method and back: the default choice again.
    f.key(Qt::Key_F3);
    f.press(QStringLiteral("payment_chip_app"));
    // The earlier choice of 99Food was dropped when Pix was selected, so it has to be made again
    // before confirming.
    EXPECT_EQ(f.dialog->selectedApp()->id, QStringLiteral("ifood"));
    QTest::keyClick(selector, Qt::Key_Space);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.saleColumn("origin"), "app");
    EXPECT_EQ(f.saleColumn("app_id"), "99food");
    EXPECT_EQ(f.saleColumn("app_name"), "99Food");
    EXPECT_EQ(f.saleColumn("app_paid"), "1");
    // An app order still has one payment row for the full total, under the method "app".
    EXPECT_EQ(f.storedPayments(), (Payments{{"app", 42.3, 1}}));
}

TEST(CheckoutDialogTest, anAppOrderWithADiscountIsRefusedAndOtherOrdersStayAtTheCounter)
{
    {
        Checkout f;
        // Set before opening, so the app order starts from a total that has already been adjusted.
        f.pdv.setCartDiscount(5);
        f.open();
        f.press(QStringLiteral("payment_chip_app"));
        f.key(Qt::Key_F12);
        EXPECT_FALSE(f.outcome->finished);
        EXPECT_TRUE(f.error().endsWith(
            QStringLiteral("Pedido pago no aplicativo exige recebimento integral sem ajustes.")));
        EXPECT_EQ(f.storedSales(), 0);
    }
    // A second checkout after the first has been destroyed at the end of its block. Paid by Pix,
    // the sale stays an order of the store with no app recorded.
    Checkout f;
    f.open();
    f.key(Qt::Key_F3);
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.saleColumn("origin"), "store");
    EXPECT_EQ(f.saleColumn("app_id"), "<none>");
    EXPECT_EQ(f.saleColumn("app_paid"), "0");
}

TEST(CheckoutDialogTest, appsThatCannotBeLoadedLeaveTheSelectorDisabled)
{
    // Declared before the fixture so that it outlives the dialog, which may still be waiting for
    // its answer.
    HeldApps held;
    held.fails = true;
    Checkout f;
    f.apps = &held;
    f.open();
    f.press(QStringLiteral("payment_chip_app"));
    auto *selector = f.find<QAbstractButton>(QStringLiteral("checkout_app_selector"));
    // Until the apps arrive nothing is chosen, and the selector asks for a choice.
    EXPECT_TRUE(selector->text().startsWith(QStringLiteral("Selecione")));
    held.answer();
    EXPECT_EQ(f.error(), QStringLiteral("Não foi possível carregar os aplicativos."));
    EXPECT_FALSE(selector->isEnabled());
    // The load error does not block the dialog, but an app order still lacks its app, so
    // confirming gives the refusal for that.
    f.key(Qt::Key_F12);
    EXPECT_EQ(f.error(), QStringLiteral("Selecione o aplicativo do pedido."));
    EXPECT_EQ(f.storedSales(), 0);
}

// The apps, a lookup by document and a customer search still running when the dialog closes
// touch nothing afterwards.
TEST(CheckoutDialogTest, closingWithWorkPendingLeavesItsAnswersUnused)
{
    // Outlives the fixture, because its answer is released only after the dialog has closed.
    HeldApps held;
    CheckoutWithOptions f;
    f.apps = &held;
    f.openOptions();
    // Nothing is settled between typing and Escape, so the lookup started by the last digit is
    // still open when the dialog closes.
    QTest::keyClicks(f.customer(), QStringLiteral("52998224725"));
    f.key(Qt::Key_Escape);
    EXPECT_TRUE(f.outcome->finished);
    EXPECT_FALSE(f.outcome->answer);
    // The apps answer now, with the dialog that asked for them already closed.
    held.answer();
    settle();
    // The dialog has been deleted and not merely hidden, so a late answer has no widget left to
    // write to.
    EXPECT_EQ(f.screen.findChild<CheckoutDialog *>(), nullptr);
    EXPECT_EQ(f.storedSales(), 0);
}

TEST(CheckoutDialogTest, aLookupOvertakenByALaterEditSelectsNoCustomer)
{
    CheckoutWithOptions f;
    f.openOptions();
    // Márcia's CPF, then its last digit changed before the lookup answered.
    QTest::keyClicks(f.customer(), QStringLiteral("52998224725"));
    // The event loop is not settled before this edit: the lookup for the first number answers when
    // the field already shows another.
    QTest::keyClick(f.customer(), Qt::Key_Backspace);
    QTest::keyClicks(f.customer(), QStringLiteral("4"));
    settle();
    EXPECT_FALSE(f.find<QLabel>(QStringLiteral("checkout_customer_match"))->isVisible());
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    // The sale takes the digits as they stand, ending in 4, and names nobody. Had the late answer
    // been used, it would carry Márcia's name.
    EXPECT_EQ(f.saleColumn("client_name"), "Consumidor Final");
    EXPECT_EQ(f.saleColumn("cpf_cnpj"), "52998224724");
}

// A salesperson's discount: the consent dialog opens over the checkout, Escape leaves the running
// confirmation alone, and the administrator's e-mail, Tab, password and Enter store the sale.
TEST(CheckoutDialogTest, aSalespersonsDiscountIsAuthorisedByKeysWhileEscapeWaits)
{
    CheckoutWithOptions f;
    // Done before opening: an administrator's session would grant the discount without asking.
    f.operatorSession.bindSalesperson();
    f.openOptions();
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("checkout_discount_input")),
                     QStringLiteral("230"));
    settle();
    f.key(Qt::Key_F12);
    auto *consent =
        f.screen.findChild<QDialog *>(QStringLiteral("administrator_authorization_dialog"));
    ASSERT_NE(consent, nullptr);
    // The sale waits inside the confirmation while the consent dialog is open, so the confirm
    // button is disabled.
    EXPECT_TRUE(f.dialog->isSubmitting());
    EXPECT_EQ(f.find<BusyButton>(QStringLiteral("confirm_checkout_button"))->isEnabled(), false);
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_processing.png")));
    // Both keys go straight to the checkout, past the consent dialog. Escape must not close it
    // under the running sale, and F12 must not start a second one.
    f.key(Qt::Key_Escape);
    f.key(Qt::Key_F12);
    EXPECT_FALSE(f.outcome->finished);
    EXPECT_TRUE(f.dialog->isVisible());

    auto *email = consent->findChild<QLineEdit *>(QStringLiteral("administrator_username"));
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("gerente@loja.com"));
    QTest::keyClick(email, Qt::Key_Tab);
    // Taken from the application's focus and not looked up by name, so the password field is
    // reached only if Tab really led there.
    QWidget *password = QApplication::focusWidget();
    ASSERT_EQ(password, consent->findChild<QLineEdit *>(QStringLiteral("administrator_password")));
    QTest::keyClicks(password, QStringLiteral("certa"));
    QTest::keyClick(password, Qt::Key_Return);
    settle();
    // The authorisation and the storing may take more turns than one settling gives, so this waits
    // for the outcome itself.
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.outcome->finished; }, 5000));
    EXPECT_TRUE(f.outcome->answer);
    EXPECT_EQ(f.saleColumn("discount_value"), "2.3");
    EXPECT_EQ(f.saleColumn("discount_authorized_by"), "adm-9");
    EXPECT_EQ(f.storedSales(), 1);
}

// With no stored settings the counts are free: 2 is shown at once, the others up to 12 unfold, and
// a field takes a count of one's own.
TEST(CheckoutDialogTest, withoutStoredSettingsCreditOffersOneToTwelveAndACustomCount)
{
    Checkout f;
    f.settings.reset();
    f.open();
    f.key(Qt::Key_F5);
    auto *more = f.find<QAbstractButton>(QStringLiteral("installments_more_button"));
    EXPECT_TRUE(f.find<QWidget>(QStringLiteral("installments_option_2"))->isVisible());
    EXPECT_FALSE(f.find<QWidget>(QStringLiteral("installments_option_3"))->isVisible());
    EXPECT_TRUE(more->text().startsWith(QStringLiteral("Mais parcelas")));
    f.press(QStringLiteral("installments_option_2"));
    EXPECT_EQ(f.text(QStringLiteral("installment_value_text")), QStringLiteral("2x de R$ 21,15"));
    f.press(QStringLiteral("installments_more_button"));
    EXPECT_TRUE(more->text().startsWith(QStringLiteral("Menos opções")));
    EXPECT_TRUE(f.find<QWidget>(QStringLiteral("installments_option_12"))->isVisible());

    auto *custom = f.find<QLineEdit>(QStringLiteral("installments_custom_input"));
    QTest::keyClicks(custom, QStringLiteral("5"));
    // A 5 alone leaves the option already chosen in force; the count changes only with the next
    // digit.
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("installments_option_2"))->isChecked());
    QTest::keyClicks(custom, QStringLiteral("x1"));
    // The letter is dropped and the 1 is kept, which makes 51. 42.30 in 51 parts is 0.829 each,
    // shown as 0,83.
    EXPECT_EQ(custom->text(), QStringLiteral("51"));
    EXPECT_EQ(f.text(QStringLiteral("installment_value_text")), QStringLiteral("51x de R$ 0,83"));
    custom->clear();
    QTest::keyClicks(custom, QStringLiteral("15"));
    // 42.30 divided by 15 is exactly 2.82.
    EXPECT_EQ(f.text(QStringLiteral("installment_value_text")), QStringLiteral("15x de R$ 2,82"));
    EXPECT_TRUE(
        fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_custom_installments.png")));
    QTest::keyClick(custom, Qt::Key_Backspace);
    QTest::keyClick(custom, Qt::Key_Backspace);
    // With the field empty again no share is shown, neither the one for 15 nor an older one.
    EXPECT_FALSE(f.find<QWidget>(QStringLiteral("installment_value_text"))->isVisible());
    QTest::keyClicks(custom, QStringLiteral("15"));
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.storedPayments(), (Payments{{"creditCard", 42.3, 15}}));
}

TEST(CheckoutDialogTest, theCustomerSearchFindsByNameOrPhoneAndHandsTheFocusBack)
{
    CheckoutWithOptions f;
    // Two more customers: an inactive one, whose name would also match "Mar", and a company, for
    // the tag that tells persons from companies.
    f.customers.provider.createCustomer(
        fixtures::sampleCustomer(QStringLiteral("c-3"), QStringLiteral("Mário Inativo"),
                                 [](CustomerFields &c) { c.isActive = false; }));
    f.customers.provider.createCustomer(fixtures::sampleCustomer(
        QStringLiteral("c-4"), QStringLiteral("Padaria Sol"),
        [](CustomerFields &c) { c.cpfCnpj = QStringLiteral("11222333000181"); }));
    f.openOptions();
    struct Row
    {
        const char *typed;
        int listed;
    };
    QDialog *search = nullptr;
    // Queued before the click so that it works the search dialog while that is open. It captures
    // by reference, which holds because it runs before the test function goes on past the settling
    // below.
    QTimer::singleShot(0, [&] {
        search = f.dialog->findChild<QDialog *>(QStringLiteral("checkout_customer_search_dialog"));
        ASSERT_NE(search, nullptr);
        // The customers are loaded asynchronously, so the list is read only after another
        // settling.
        settle();
        auto *field = search->findChild<QLineEdit *>(QStringLiteral("customer_search_input"));
        auto *list = search->findChild<QListWidget *>(QStringLiteral("customer_search_list"));
        EXPECT_EQ(list->count(), 3); // the inactive customer is never listed
        // A name without its accent, the start of a phone number, a text without a match, and an
        // empty field that lists the three active customers again.
        for (const Row &row : {Row{"marcia", 1}, Row{"(11) 9", 1}, Row{"zz", 0}, Row{"", 3}}) {
            field->setText(QString::fromUtf8(row.typed));
            // The list is hidden when nothing matches, and a hidden list counts as zero whatever
            // entries it may still hold.
            EXPECT_EQ(list->isVisible() ? list->count() : 0, row.listed) << row.typed;
        }
        EXPECT_EQ(search
                      ->findChild<QLabel *>(QStringLiteral("customer_kind_tag"),
                                            Qt::FindChildrenRecursively)
                      ->text(),
                  QStringLiteral("PF"));
        QStringList tags;
        for (QLabel *tag : search->findChildren<QLabel *>(QStringLiteral("customer_kind_tag")))
            tags << tag->text();
        EXPECT_TRUE(tags.contains(QStringLiteral("PJ")));
        EXPECT_TRUE(
            fixtures::saveScreenshot(*search, QStringLiteral("checkout_customer_search.png")));
        field->setText(QStringLiteral("Mar"));
        // The first Down goes to the field and the second to the list, where it moves to the
        // second match.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    QTest::mouseClick(f.find<QAbstractButton>(QStringLiteral("checkout_customer_search_button")),
                      Qt::LeftButton);
    settle();
    // Shows only that the queued steps ran. The dialog has closed by now, so the pointer is not
    // followed.
    ASSERT_NE(search, nullptr);
    // Marcos first by name, then Márcia.
    EXPECT_EQ(f.customer()->text(), QStringLiteral("Márcia Lima — 529.982.247-25"));
    // The focus returns to the checkout itself and not to the customer field, so its keys work at
    // once.
    EXPECT_EQ(f.dialog->focusWidget(), f.dialog);
    f.key(Qt::Key_F12);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.saleColumn("client_id"), "c-1");
}

TEST(CheckoutDialogTest, aCustomerSearchThatCannotLoadSaysSoAndStaysOpen)
{
    QWidget parent;
    const auto shown = fixtures::startDialog(CheckoutCustomerSearchDialog::show(
        []() -> QCoro::Task<QList<Customer>> {
            throw StateError(QStringLiteral("banco indisponível"));
            co_return {};
        },
        &parent));
    settle();
    auto *search = parent.findChild<QDialog *>(QStringLiteral("checkout_customer_search_dialog"));
    ASSERT_NE(search, nullptr);
    auto *message = search->findChild<QLabel *>(QStringLiteral("customer_search_message"));
    EXPECT_EQ(message->text(), QStringLiteral("Não foi possível carregar os clientes."));
    // A failed load is a message inside the dialog and not an answer, so the outcome ends only
    // when the user closes it.
    EXPECT_FALSE(shown->finished);
    QTest::mouseClick(
        search->findChild<QToolButton *>(QStringLiteral("customer_search_close_button")),
        Qt::LeftButton);
    settle();
    EXPECT_TRUE(shown->finished);
}

// Tab walks the controls top to bottom, split rows included (the App card is off in split mode),
// and the focused one shows a frame; the highlighted card keeps its icon in white.
TEST(CheckoutDialogTest, tabFollowsTheScreenAndTheFocusedControlIsFramed)
{
    Checkout f;
    f.pdv.updateUnitPrice(QStringLiteral("p1"), 25);
    f.open();
    f.key(Qt::Key_F10);
    // One payment in the list brings its remove button into the walk, between the split button and
    // the add button.
    f.addSplitPayment(Qt::Key_F3, QStringLiteral("2000"));
    f.dialog->setFocus();
    QStringList walked;
    for (int i = 0; i < 12; ++i) {
        // Each Tab is sent to the widget that has the focus at that moment, so the names collected
        // are the real path through the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked,
              (QStringList{"cancel_checkout_button", "payment_chip_cash", "payment_chip_pix",
                           "payment_chip_debitCard", "payment_chip_creditCard",
                           "payment_chip_foodVoucher", "payment_chip_voucher", "checkout_amount",
                           "split_payment_button", "remove_payment_button_0", "add_payment_button",
                           "confirm_checkout_button"}));

    auto *card = f.find<QPushButton>(QStringLiteral("payment_chip_voucher"));
    // Taken while the focus is on the confirm button, where the walk ended, so the two pictures of
    // the card differ by the focus alone.
    const QImage plain = card->grab().toImage();
    card->setFocus();
    EXPECT_NE(card->grab().toImage(), plain);
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_focus.png")));
    auto *close = f.find<QToolButton>(QStringLiteral("cancel_checkout_button"));
    const QImage plainClose = close->grab().toImage();
    close->setFocus();
    EXPECT_NE(close->grab().toImage(), plainClose);

    // Asks the icon for its "on" picture, the one used when a card is highlighted, without having
    // to select Pix.
    const QImage onCard = f.find<QPushButton>(QStringLiteral("payment_chip_pix"))
                              ->icon()
                              .pixmap(QSize(24, 24), QIcon::Normal, QIcon::On)
                              .toImage();
    // One pure white pixel is enough: the edges of the drawing are blended, so most pixels cannot
    // be compared exactly.
    bool white = false;
    for (int y = 0; y < onCard.height(); ++y)
        for (int x = 0; x < onCard.width(); ++x)
            white = white || onCard.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
}

TEST(CheckoutDialogTest, theMenuPutsTheBuiltInAppsFirstAndPrefersIfood)
{
    const CheckoutApp bora{QStringLiteral("bora"), QStringLiteral("Bora"), true, 0};
    const CheckoutApp rappi{QStringLiteral("rappi"), QStringLiteral("Rappi"), true, 9};
    const CheckoutApp ifood{QStringLiteral("ifood"), QStringLiteral("iFood"), true, 0};
    const CheckoutApp keeta{QStringLiteral("keeta"), QStringLiteral("Keeta"), true, 4};
    // The built-in list decides the order and not the number in the last field: Rappi with 9
    // stands before Keeta with 4. An app outside that list comes last, even with 0.
    EXPECT_EQ(CheckoutAppSelector::ordered({bora, rappi, keeta, ifood}),
              (QList<CheckoutApp>{ifood, rappi, keeta, bora}));
    EXPECT_EQ(CheckoutAppSelector::preferred({bora, rappi, ifood}), ifood);
    // Without iFood the first app as given is preferred. That is Bora here, although the menu
    // would put Rappi before it.
    EXPECT_EQ(CheckoutAppSelector::preferred({bora, rappi}), bora);
    EXPECT_EQ(CheckoutAppSelector::preferred({}), std::nullopt);
}

TEST(CheckoutDialogTest, whileTheCloudSessionConnectsNothingIsConfirmed)
{
    Checkout f;
    fixtures::ConnectingCloudSession cloud(f);
    f.sync = &cloud.provider;
    // Started before the dialog opens and held until release(), so the checkout appears in the
    // middle of connecting.
    cloud.startConnecting();
    ASSERT_TRUE(cloud.provider.isConnecting());
    f.open();
    auto *confirm = f.find<BusyButton>(QStringLiteral("confirm_checkout_button"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Conectando ao Pellacorda..."));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(fixtures::saveScreenshot(*f.dialog, QStringLiteral("checkout_connecting.png")));
    // Escape is refused as well while the session connects; the dialog stays.
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.outcome->finished);
    // The confirm button is disabled, but Enter still reaches the dialog, which answers with the
    // reason instead of doing nothing.
    f.key(Qt::Key_Return);
    EXPECT_EQ(
        f.error(),
        QStringLiteral("Aguarde concluir a conexão com o Pellacorda para finalizar a venda."));
    EXPECT_EQ(f.storedSales(), 0);

    cloud.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud.provider.isConnecting(); }, 2000));
    settle();
    // The dialog follows the provider by itself: the button comes back without reopening or
    // touching anything.
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(confirm->text(), QStringLiteral("Finalizar venda  F12"));
    f.key(Qt::Key_Return);
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.storedSales(), 1);
}

// Every state in both themes on the counter's short screens: the middle scrolls, so the total and
// the confirm button stay in sight whatever is unfolded.
TEST(CheckoutDialogTest, everyStateKeepsTheTotalAndTheConfirmButtonInSight)
{
    // Four rounds, one for each theme and width, each with a fixture and a dialog of its own.
    for (const bool dark : {false, true})
        for (const int width : {1366, 1024}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            SCOPED_TRACE(width);
            CheckoutWithOptions f;
            PaymentSettingsFields fields = f.settings->fields();
            fields.installments = true;
            fields.parts = {2, 3, 6, 10};
            f.settings = PaymentSettings(fields);
            f.operatorSession.bindSalesperson();
            // Has to come after the fixture is built, because its constructor applies the light
            // theme.
            if (dark)
                ApplicationTheme::apply(AppTheme::darkTheme());
            f.screen.resize(width, 768);
            f.openOptions();
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(dark ? "dark" : "light").arg(width);
            // `over` names the windows lying above the dialog, such as a popup or a menu, which
            // are drawn into the picture too. The suffix keeps the rounds apart, as in
            // "checkout_default_dark_1024.png".
            const auto shot = [&](const char *state, QList<QWidget *> over = {}) {
                EXPECT_TRUE(fixtures::saveScreenshot(f.screen, QList<QWidget *>{f.dialog} + over,
                                                     QString::fromLatin1(state) + suffix));
            };
            const auto inSight = [&] {
                EXPECT_LE(f.dialog->frameGeometry().height(), 768);
                for (const char *name : {"checkout_total_text", "confirm_checkout_button"}) {
                    QWidget *control = f.find<QWidget>(QString::fromLatin1(name));
                    EXPECT_TRUE(control->isVisible()) << name;
                    // The control's corner is translated into the dialog's coordinates, and its
                    // whole rectangle must lie inside: isVisible() alone stays true for a widget
                    // that is cut off.
                    EXPECT_TRUE(f.dialog->rect().contains(
                        QRect(control->mapTo(f.dialog, QPoint()), control->size())))
                        << name;
                }
            };
            shot("checkout_default");

            QTest::keyClicks(f.customer(), QStringLiteral("Mar"));
            settle();
            shot("checkout_suggestions", {f.customer()->completer()->popup()});
            // Closed and emptied so that neither the popup nor the half-typed name affects the
            // states that follow.
            f.customer()->completer()->popup()->hide();
            f.customer()->selectAll();
            QTest::keyClick(f.customer(), Qt::Key_Backspace);
            settle();

            f.key(Qt::Key_F5);
            f.press(QStringLiteral("installments_more_button"));
            inSight();
            shot("checkout_installments");

            f.press(QStringLiteral("payment_chip_app"));
            auto *selector = f.find<QAbstractButton>(QStringLiteral("checkout_app_selector"));
            QTest::mouseClick(selector, Qt::LeftButton);
            settle();
            shot("checkout_app_menu", {f.dialog->findChild<QMenu *>()});
            f.dialog->findChild<QMenu *>()->close();
            settle();

            // Leaves the app order first, since F10 does nothing while one is selected.
            f.key(Qt::Key_F3);
            f.key(Qt::Key_F10);
            f.amount()->clear();
            f.type(QStringLiteral("2000"));
            f.press(QStringLiteral("add_payment_button"));
            // After 20.00 by Pix 22.30 is left, so 40.00 in cash completes the payment with 17.70
            // of change, the fullest form of the split view.
            f.key(Qt::Key_F2);
            f.type(QStringLiteral("4000"));
            f.press(QStringLiteral("add_payment_button"));
            inSight();
            shot("checkout_split");

            // Leaving split mode drops both payments, and 10,00 in cash is then too little for the
            // total, which brings up the error.
            f.key(Qt::Key_F10);
            f.key(Qt::Key_F2);
            f.type(QStringLiteral("1000"));
            f.key(Qt::Key_F12);
            EXPECT_FALSE(f.error().isEmpty());
            shot("checkout_error");

            // A salesperson's discount waits for the administrator.
            QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("checkout_discount_input")),
                             QStringLiteral("100"));
            f.key(Qt::Key_F12);
            auto *consent =
                f.screen.findChild<QDialog *>(QStringLiteral("administrator_authorization_dialog"));
            ASSERT_NE(consent, nullptr);
            shot("checkout_processing", {consent});
            // Refusing the consent ends the submission; until then Escape would not close the
            // checkout.
            consent->reject();
            settle();
            EXPECT_FALSE(f.dialog->isSubmitting());
            f.key(Qt::Key_Escape);
            // The theme belongs to the application and would otherwise stay dark for whatever runs
            // next.
            ApplicationTheme::apply(AppTheme::lightTheme());
        }
}

// A sale and at once the next, while a sync run waits on a backend whose answers come in 1 s, at
// the 8 s limit or never (in proportion to a shorter limit): neither confirmation is refused.
TEST(CheckoutDialogTest, aSaleRightAfterASaleIsConfirmedWhileARunWaitsOnTheBackend)
{
    // A fifth of the 8 s limit, so the waits keep their proportions and the test stays short.
    constexpr auto limit = std::chrono::milliseconds(1600);
    struct Row
    {
        const char *name;
        std::chrono::milliseconds hold;
        bool neverAnswers;
    };
    // An eighth of the limit is 200 ms, as 1 s is of 8 s. The second row answers 200 ms after the
    // limit has passed. In the third the hold does not matter, since no answer comes.
    const std::vector<Row> rows = {
        {"answers in 1 s", limit / 8, false},
        {"answers at the limit", limit + std::chrono::milliseconds(200), false},
        {"never answers", std::chrono::milliseconds(0), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Checkout f;
        fixtures::SignedInCounterCloud cloud(f, limit);
        ASSERT_TRUE(cloud.signedIn);
        f.sync = &cloud.provider;
        cloud.backend.answerHold = row.hold;
        cloud.backend.neverAnswers = row.neverAnswers;
        cloud.provider.requestBackgroundSync();
        // The first request has reached the backend, so the run is now waiting for an answer when
        // the sale begins.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud.backend.requests().empty(); }, 2000));

        for (int sale = 1; sale <= 2; ++sale) {
            SCOPED_TRACE(sale);
            // The fixture's constructor filled the cart for the first sale, which emptied it; the
            // second needs its two units again.
            if (sale > 1) {
                f.pdv.addItem(fixtures::cartProduct(QStringLiteral("p1"), 21.15));
                f.pdv.addItem(fixtures::cartProduct(QStringLiteral("p1"), 21.15));
            }
            f.open();
            // Read before the key is pressed, because the run may end while the sale is being
            // stored. The check shows that the sale really met a waiting run.
            const bool runWaits = cloud.provider.status() == SyncStatusState::inProgress;
            f.key(Qt::Key_Return);
            EXPECT_TRUE(runWaits);
            ASSERT_TRUE(f.outcome->finished) << f.error().toStdString();
            EXPECT_EQ(f.storedSales(), sale);
        }
        // The run is given time to end, by its answer or by the limit, before the cloud and the
        // fixture it uses are destroyed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cloud.provider.status() != SyncStatusState::inProgress; }, 4000));
    }
}

} // namespace
} // namespace pellacorda
