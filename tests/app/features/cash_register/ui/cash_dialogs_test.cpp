/*
 * Drives the cash register's open, movement, close and categories dialogs with simulated keys and
 * clicks, then checks both what they show and what reaches the store. A test builds a world on its
 * own stack, starts a dialog as a coroutine through startDialog and reads the answer from the
 * shared outcome once `finished` turns true. DialogWorld supplies the parent window and the lookup
 * and input helpers; OpenWorld adds an open session and CategoriesWorld an open categories dialog.
 * Arrangements that a dialog reads on opening must come before it is shown, and pending events
 * must run between an input and the checks that depend on it.
 */
#include "features/cash_register/ui/cash_movement_dialog.h"
#include "features/cash_register/ui/close_cash_dialog.h"
#include "features/cash_register/ui/open_cash_dialog.h"
#include "features/cash_register/ui/payment_categories_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/widgets/busy_button.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "support/cash_register_provider_fixture.h"
#include "support/dialog_outcome.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace pellacorda {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;

// A window over the service: the screen the dialogs open on, where their notices show.
struct DialogWorld : CashRegisterProviderFixture
{
    // The screen has to be shown before a test starts: isVisible() on a child is true only when
    // its ancestors are visible too, so the notice and form checks would read false under a hidden
    // window.
    DialogWorld()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        screen.resize(1024, 768);
        screen.show();
    }

    // Looks through the whole tree below the screen, dialogs included, and returns the first
    // match. A missing widget is recorded as a failure but does not stop the test: the null
    // pointer still goes back to the caller, so a name that may be absent needs findChild
    // directly.
    template <typename T = QWidget> T *find(const QString &name)
    {
        auto *widget = screen.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString textOf(const QString &name) { return find<QLabel>(name)->text(); }
    // The text of the visible notice with that name, or nothing.
    QString notice(const QString &name)
    {
        // Absence is a valid result here, unlike in find(): a bar that is missing or hidden gives
        // an empty string, which lets a test check that a notice is gone.
        auto *bar = screen.findChild<QWidget *>(name);
        if (!bar || !bar->isVisible())
            return {};
        return bar->findChild<QLabel *>(QStringLiteral("snack_bar_text"))->text();
    }
    // Sends real key events instead of setText(), so the field's own input handling runs. Amount
    // fields take the digits as cents: "123456" becomes "1.234,56".
    void type(const QString &field, const QString &keys)
    {
        QTest::keyClicks(find<QLineEdit>(field), keys);
    }
    // Looks the button up as QAbstractButton, which covers tool buttons and push buttons alike.
    // Because it settles after the click, a test that wants to see a dialog in the middle of its
    // work clicks with QTest::mouseClick instead.
    void press(const QString &button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        settle();
    }

    // Declared in the derived struct, so it is destroyed before the fixture's members. Dialogs
    // still parented to it go first, while the provider they were given is alive.
    QWidget screen;
};

// --- Open dialog ---

TEST(OpenCashDialogTest, OpensWithTheTypedFloatAndStoresItsOpeningMovement)
{
    struct Row
    {
        const char *name;
        std::function<void(DialogWorld &)> edit;
        QString shown;
        double initial;
        QStringList movements;
    };
    // A float of zero opens the session without a movement, whether the field was left at "0,00"
    // or emptied. The typed row reads 123456 cents as 1234.56 and stores that amount both on the
    // session and in one opening movement.
    const Row rows[] = {
        {"untouched", [](DialogWorld &) {}, QStringLiteral("0,00"), 0, {}},
        {"emptied",
         [](DialogWorld &w) {
             w.find<QLineEdit>(QStringLiteral("open_cash_amount_input"))->clear();
         },
         QString(),
         0,
         {}},
        {"typed",
         [](DialogWorld &w) { w.type(QStringLiteral("open_cash_amount_input"), "123456"); },
         QStringLiteral("1.234,56"),
         1234.56,
         {QStringLiteral("opening 1234.56 Fundo de troco inicial -")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh world for each row keeps the session opened by one row out of the next one's
        // store.
        DialogWorld w;
        auto outcome = startDialog(OpenCashDialog::show(w.provider, &w.screen));
        auto *dialog = w.screen.findChild<OpenCashDialog *>();
        ASSERT_NE(dialog, nullptr);
        auto *field = w.find<QLineEdit>(QStringLiteral("open_cash_amount_input"));
        // Asks the dialog for its focus widget, not the application: this answer does not depend
        // on the window being active, which a test run cannot count on.
        EXPECT_EQ(dialog->focusWidget(), field);
        row.edit(w);
        EXPECT_EQ(field->text(), row.shown);
        QTest::keyClick(field, Qt::Key_Return);
        settle();

        ASSERT_TRUE(outcome->finished);
        EXPECT_EQ(outcome->answer, std::optional(true));
        const std::optional<CashSession> stored = w.store.getActiveSession();
        // Stops the row here if nothing was stored, since the next checks dereference the
        // optional.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->initialAmount(), row.initial);
        // Signed by the operator signed in, never by a stand-in.
        EXPECT_EQ(stored->operatorId(), QStringLiteral("adm-1"));
        EXPECT_EQ(w.storedMovements(), row.movements);
    }
}

// Confirms three times during one opening: Return, the keypad's Enter and a click on the button.
// One session and one receipt must come out of it, so the first confirmation has to block the
// others as soon as it is taken.
TEST(OpenCashDialogTest, EnterTwiceWhileOpeningStartsOneOpening)
{
    DialogWorld w;
    // Holds the opening back long enough for the second key, the click and the checks of the busy
    // button to land while it is still running.
    w.slowOpeningPrinter.delay = 200ms;
    auto outcome = startDialog(OpenCashDialog::show(w.provider, &w.screen));
    auto *field = w.find<QLineEdit>(QStringLiteral("open_cash_amount_input"));
    w.type(QStringLiteral("open_cash_amount_input"), "5000");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    auto *confirm = w.find<BusyButton>(QStringLiteral("confirm_open_cash_button"));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->text(), QStringLiteral("Abrindo..."));
    QTest::mouseClick(confirm, Qt::LeftButton);

    // qWaitFor keeps the event loop turning until the outcome is finished, so the test goes on as
    // soon as the delayed work ends and fails if it does not end before the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
    EXPECT_EQ(w.sessionCount(), 1);
    EXPECT_EQ(w.openingPrinter.printedSessions.size(), 1);
}

TEST(OpenCashDialogTest, TabReachesTheConfirmButtonAndSpacePressesIt)
{
    DialogWorld w;
    auto outcome = startDialog(OpenCashDialog::show(w.provider, &w.screen));
    auto *dialog = w.screen.findChild<OpenCashDialog *>();
    // QApplication::focusWidget() and Tab work on the active window's focus, so the dialog is made
    // active before the field gets it.
    QApplication::setActiveWindow(dialog);
    auto *field = w.find<QLineEdit>(QStringLiteral("open_cash_amount_input"));
    field->setFocus();
    QTest::keyClicks(field, "2500");
    QTest::keyClick(field, Qt::Key_Tab);
    auto *confirm = w.find<QPushButton>(QStringLiteral("confirm_open_cash_button"));
    ASSERT_EQ(QApplication::focusWidget(), confirm);
    // No button answers Enter for the dialog: only the field's Enter and the focused button's
    // Space confirm.
    EXPECT_FALSE(confirm->isDefault() || confirm->autoDefault());
    QTest::keyClick(confirm, Qt::Key_Space);
    settle();
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(w.store.getActiveSession()->initialAmount(), 25);
}

TEST(OpenCashDialogTest, RefusalsStayInTheDialogWithTheTypedFloat)
{
    struct Row
    {
        const char *name;
        std::function<void(DialogWorld &)> arrange;
        QString error;
    };
    // Both refusals come from the state behind the dialog, not from the typed amount. The message
    // of a failed opening is shown word for word, "Bad state: " prefix included.
    const Row rows[] = {
        {"nobody signed in",
         [](DialogWorld &w) { w.operators.session.bindCompany(std::nullopt, false, std::nullopt); },
         QStringLiteral("Faça login para continuar.")},
        {"no company", [](DialogWorld &w) { w.issuers.clearAllIssuers(); },
         QStringLiteral("Bad state: Cadastre sua empresa (filial) antes de abrir o caixa.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DialogWorld w;
        // Takes away the operator or the company before the dialog opens, so the refusal is found
        // on confirming.
        row.arrange(w);
        auto outcome = startDialog(OpenCashDialog::show(w.provider, &w.screen));
        w.type(QStringLiteral("open_cash_amount_input"), "100");
        w.press(QStringLiteral("confirm_open_cash_button"));
        // An unfinished outcome means that the dialog is still waiting for an answer. The operator
        // can correct the cause and confirm again without retyping: "100" is still there as
        // "1,00", and no session was left behind.
        EXPECT_FALSE(outcome->finished);
        EXPECT_EQ(w.textOf(QStringLiteral("open_cash_error")), row.error);
        EXPECT_EQ(w.find<QLineEdit>(QStringLiteral("open_cash_amount_input"))->text(),
                  QStringLiteral("1,00"));
        EXPECT_EQ(w.sessionCount(), 0);
    }
}

// The close button is an explicit "no" and gives false; Escape gives no answer at all, an empty
// optional. Callers can tell the two apart, and neither stores a session.
TEST(OpenCashDialogTest, ItsCloseButtonAnswersFalseAndEscapeNothing)
{
    DialogWorld w;
    auto closed = startDialog(OpenCashDialog::show(w.provider, &w.screen));
    w.press(QStringLiteral("dialog_close_button"));
    ASSERT_TRUE(closed->finished);
    EXPECT_EQ(closed->answer, std::optional(false));

    // Reuses the same screen, where find() takes the first match by name. The first dialog must be
    // gone by now, or the Escape would go to its field.
    auto dismissed = startDialog(OpenCashDialog::show(w.provider, &w.screen));
    QTest::keyClick(w.find<QLineEdit>(QStringLiteral("open_cash_amount_input")), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(dismissed->finished);
    EXPECT_EQ(dismissed->answer, std::nullopt);
    EXPECT_EQ(w.sessionCount(), 0);
}

// The receipt is printed after the session is stored, so a printing failure does not undo the
// opening. It becomes a notice on the screen, and its action prints again without opening again.
TEST(OpenCashDialogTest, AFailedReceiptOffersARetryThatStaysUntilDismissed)
{
    DialogWorld w;
    w.openingPrinter.outcome = PrintOutcome::failing();
    startDialog(OpenCashDialog::show(w.provider, &w.screen));
    w.press(QStringLiteral("confirm_open_cash_button"));
    const QString failed =
        QStringLiteral("Caixa aberto. Não foi possível gerar o comprovante de abertura.");
    EXPECT_EQ(w.notice(QStringLiteral("opening_receipt_error")), failed);
    // Lets the event loop run for 50 ms, so a notice that vanished with the next events would be
    // caught.
    QTest::qWait(50);
    EXPECT_EQ(w.notice(QStringLiteral("opening_receipt_error")), failed);

    w.openingPrinter.outcome =
        PrintOutcome::savedAs(QStringLiteral("Comprovante salvo em: /a.pdf"));
    // Taken before the press because the retry removes the bar. QPointer turns null when its
    // object is deleted, which proves that the bar was destroyed and not merely hidden.
    const QPointer<QWidget> bar =
        w.screen.findChild<QWidget *>(QStringLiteral("opening_receipt_error"));
    w.press(QStringLiteral("snack_bar_action"));
    EXPECT_TRUE(bar.isNull());
    // The failed attempt counts as well: one call from the opening and one from the retry, over a
    // single session.
    EXPECT_EQ(w.openingPrinter.printedSessions.size(), 2);
    EXPECT_EQ(w.sessionCount(), 1);
}

// --- Movement dialog ---

struct OpenWorld : DialogWorld
{
    // Opens a session with a float of 100, which leaves one opening movement in the store. Tests
    // on this world count from there: a refused movement leaves 1, two supplies leave 3.
    OpenWorld()
    {
        open(100);
        now = at("2026-03-05T09:00:00.000");
    }

    std::shared_ptr<DialogOutcome<std::optional<bool>>> movementDialog(CashMovementType type)
    {
        auto outcome = startDialog(CashMovementDialog::show(provider, type, &screen));
        settle();
        return outcome;
    }
    // Found by type because the combo box's object name follows the choice:
    // "movement_category_none" without one, "movement_category_" plus the id with one.
    QComboBox *categoryField() { return screen.findChild<QComboBox *>(); }
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is emitted by hand. A name that is not listed gives index -1, which
    // selects nothing.
    void choose(const QString &name)
    {
        QComboBox *field = categoryField();
        const int index = field->findText(name);
        field->setCurrentIndex(index);
        Q_EMIT field->activated(index);
    }
    QString movementError() { return textOf(QStringLiteral("movement_error")); }
};

TEST(CashMovementDialogTest, ChecksTheAmountThenTheReasonThenTheCategory)
{
    struct Row
    {
        const char *name;
        CashMovementType type;
        QString amount;
        QString reason;
        bool category;
        QString error;
    };
    // The rows show the order of the checks. The first lacks both amount and reason and is told
    // about the amount; the third has 1,00 but a reason of spaces, which counts as empty; the
    // fourth has its amount and is stopped by the category.
    const Row rows[] = {
        {"supply without amount nor reason", CashMovementType::supply, "", "", false,
         QStringLiteral("Informe um valor maior que zero.")},
        {"supply of 0,00", CashMovementType::supply, "000", "", false,
         QStringLiteral("Informe um valor maior que zero.")},
        {"supply with a blank reason", CashMovementType::supply, "100", "   ", false,
         QStringLiteral("Informe a justificativa da movimentação.")},
        {"bleed without category", CashMovementType::bleed, "100", "nota", false,
         QStringLiteral("Selecione uma categoria de sangria.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OpenWorld w;
        // With a category on record, the bleed is refused for not having chosen one and not
        // because there is none to choose.
        w.categoryNamed(QStringLiteral("Fornecedor"));
        auto outcome = w.movementDialog(row.type);
        w.type(QStringLiteral("movement_amount_input"), row.amount);
        // Looked up without find(), so a dialog that has no such line simply skips the typing
        // instead of failing the row.
        if (auto *line = w.screen.findChild<QLineEdit *>(QStringLiteral("movement_reason_input")))
            QTest::keyClicks(line, row.reason);
        w.press(QStringLiteral("confirm_movement_button"));
        EXPECT_FALSE(outcome->finished);
        EXPECT_EQ(w.movementError(), row.error);
        EXPECT_EQ(w.storedMovements().size(), 1); // the opening alone
    }
}

// Stored lines read as type, amount, reason and category, with "-" for what is absent. Typing 2000
// gives a supply of 20 with a reason and no category; typing 1500 gives a bleed of 15 with a
// category and no reason.
TEST(CashMovementDialogTest, StoresASupplyAndABleedUnderItsCategory)
{
    OpenWorld w;
    auto supply = w.movementDialog(CashMovementType::supply);
    EXPECT_EQ(w.textOf(QStringLiteral("dialog_title")),
              QStringLiteral("Suprimento de Caixa (Entrada)"));
    w.type(QStringLiteral("movement_amount_input"), "2000");
    w.type(QStringLiteral("movement_reason_input"), "Troco extra");
    w.press(QStringLiteral("confirm_movement_button"));
    ASSERT_TRUE(supply->finished);
    EXPECT_EQ(supply->answer, std::optional(true));

    // The category is created before the bleed dialog opens, so that it is in the list to choose
    // from.
    w.categoryNamed(QStringLiteral("Fornecedor"));
    w.now = at("2026-03-05T10:00:00.000");
    auto bleed = w.movementDialog(CashMovementType::bleed);
    EXPECT_EQ(w.find<QPushButton>(QStringLiteral("confirm_movement_button"))->text(),
              QStringLiteral("Confirmar Retirada"));
    w.type(QStringLiteral("movement_amount_input"), "1500");
    w.choose(QStringLiteral("Fornecedor"));
    // The chosen id in the combo box's name proves that the dialog took the choice, not just that
    // the box displays it. There is one category, so first() is the one chosen.
    EXPECT_NE(w.screen.findChild<QComboBox *>(QStringLiteral("movement_category_") +
                                              w.provider.paymentCategories().first().id),
              nullptr);
    w.press(QStringLiteral("confirm_movement_button"));
    ASSERT_TRUE(bleed->finished);

    EXPECT_EQ(w.storedMovements(),
              (QStringList{QStringLiteral("opening 100 Fundo de troco inicial -"),
                           QStringLiteral("supply 20 Troco extra -"),
                           QStringLiteral("bleed 15 - Fornecedor")}));
}

TEST(CashMovementDialogTest, TellsWhoMayRegisterACategoryWhenThereIsNone)
{
    struct Row
    {
        const char *name;
        bool administrator;
        QString text;
        bool manageShown;
    };
    const Row rows[] = {
        {"administrator", true,
         QStringLiteral("Cadastre uma categoria para registrar uma sangria."), true},
        {"salesperson", false,
         QStringLiteral("Solicite ao administrador o cadastro de uma categoria de sangria."),
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OpenWorld w;
        // The role is switched before the dialog opens, because the hint and the button depend on
        // who is signed in.
        if (!row.administrator)
            w.operators.bindSalesperson();
        w.movementDialog(CashMovementType::bleed);
        EXPECT_EQ(w.textOf(QStringLiteral("movement_no_categories")), row.text);
        // The button exists for both roles and is hidden from the salesperson. find() would report
        // a failure if it were not created at all.
        EXPECT_EQ(w.find(QStringLiteral("movement_manage_categories_button"))->isVisible(),
                  row.manageShown);
        EXPECT_NE(w.screen.findChild<QComboBox *>(QStringLiteral("movement_category_none")),
                  nullptr);
    }
}

// The categories dialog opens on top of the movement dialog and both follow the same provider.
// Removing the chosen category there must reset the choice below, or the bleed would be stored
// under a category no longer offered.
TEST(CashMovementDialogTest, ACategoryRemovedInTheCategoriesDialogClearsTheChoice)
{
    OpenWorld w;
    const QString supplier = w.categoryNamed(QStringLiteral("Fornecedor"));
    w.categoryNamed(QStringLiteral("Limpeza"));
    auto outcome = w.movementDialog(CashMovementType::bleed);
    w.type(QStringLiteral("movement_amount_input"), "1000");
    w.choose(QStringLiteral("Fornecedor"));

    w.press(QStringLiteral("movement_manage_categories_button"));
    auto *categories = w.screen.findChild<PaymentCategoriesDialog *>();
    ASSERT_NE(categories, nullptr);
    w.press(QStringLiteral("remove_category_") + supplier);
    w.press(QStringLiteral("close_categories_button"));

    EXPECT_NE(w.screen.findChild<QComboBox *>(QStringLiteral("movement_category_none")), nullptr);
    // One entry is left, "Limpeza": the removed category is gone and no placeholder takes a place
    // in the list.
    EXPECT_EQ(w.categoryField()->count(), 1);
    // The amount of 10,00 is valid, so the refusal can come only from the cleared choice.
    w.press(QStringLiteral("confirm_movement_button"));
    EXPECT_EQ(w.movementError(), QStringLiteral("Selecione uma categoria de sangria."));
    EXPECT_FALSE(outcome->finished);
}

TEST(CashMovementDialogTest, EscapeIsRefusedWhileStoringAndClosesItOtherwise)
{
    OpenWorld w;
    // Keeps the movement in progress while the busy state is checked and Escape is tried.
    w.slowMovementPrinter.delay = 200ms;
    auto outcome = w.movementDialog(CashMovementType::supply);
    auto *dialog = w.screen.findChild<CashMovementDialog *>();
    w.type(QStringLiteral("movement_amount_input"), "500");
    w.type(QStringLiteral("movement_reason_input"), "Moedas");
    // A bare click without settle(), so that the checks below run before the storing has ended.
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("confirm_movement_button")),
                      Qt::LeftButton);
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_EQ(w.find<QPushButton>(QStringLiteral("confirm_movement_button"))->text(),
              QStringLiteral("Registrando..."));
    EXPECT_FALSE(w.find(QStringLiteral("dialog_close_button"))->isEnabled());
    // Escape must not close the dialog now: the movement is already being stored, and an empty
    // answer would tell the caller that nothing happened. The later answer of true shows that the
    // key was dropped and not kept for afterwards.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->answer, std::optional(true));

    // The same key on an idle dialog closes it with no answer.
    auto dismissed = w.movementDialog(CashMovementType::supply);
    QTest::keyClick(w.screen.findChild<CashMovementDialog *>(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(dismissed->finished);
    EXPECT_EQ(dismissed->answer, std::nullopt);
}

// Each notice has to remember the movement it was raised for. If the retry printed the latest
// movement, the second supply's receipt would come out here and the first one's would be lost.
TEST(CashMovementDialogTest, AReceiptRetryReprintsItsOwnMovementEvenAfterLaterOnes)
{
    OpenWorld w;
    w.movementPrinter.outcome = PrintOutcome::failing();
    const auto supply = [&w](const char *cents, const char *reason) {
        w.movementDialog(CashMovementType::supply);
        w.type(QStringLiteral("movement_amount_input"), cents);
        w.type(QStringLiteral("movement_reason_input"), reason);
        w.press(QStringLiteral("confirm_movement_button"));
    };
    supply("1000", "Primeiro");
    const QString failed =
        QStringLiteral("Movimentação registrada, mas não foi possível gerar o comprovante.");
    EXPECT_EQ(w.notice(QStringLiteral("movement_receipt_error")), failed);
    // Failed attempts are recorded too, so the last call is the first supply's receipt. The later
    // retries are compared with it.
    const QString first = w.movementPrinter.calls.last();

    w.now = at("2026-03-05T09:30:00.000");
    w.movementPrinter.outcome = PrintOutcome::printed();
    supply("2000", "Segundo");
    // The later receipt printed; the first one's notice still waits for its retry.
    EXPECT_EQ(w.notice(QStringLiteral("movement_receipt_error")), failed);

    w.movementPrinter.outcome = PrintOutcome::failing();
    w.press(QStringLiteral("snack_bar_action"));
    EXPECT_EQ(w.movementPrinter.calls.last(), first);
    // Failed again: offered again.
    EXPECT_EQ(w.notice(QStringLiteral("movement_receipt_error")), failed);

    w.movementPrinter.outcome = PrintOutcome::printed();
    w.press(QStringLiteral("snack_bar_action"));
    EXPECT_EQ(w.movementPrinter.calls.last(), first);
    EXPECT_EQ(w.notice(QStringLiteral("movement_receipt_error")), QString());
    // The opening and the two supplies: both retries printed a receipt and stored nothing.
    EXPECT_EQ(w.storedMovements().size(), 3);
}

// --- Close dialog ---

TEST(CloseCashDialogTest, ShowsTheDifferenceOfTheCountAndDeclaresIt)
{
    struct Row
    {
        const char *name;
        // Empty and absent differ: no value leaves the prefilled amount alone, while an empty
        // string clears the field and types nothing.
        std::optional<QString> counted; // none: untouched
        QString label;
        QString difference;
        std::optional<double> declared;
    };
    // The expected cash is 99,95. Typing 8995 counts 89,95 and shows 10,00 missing; 10995 counts
    // 109,95 and shows 10,00 left over. The difference is displayed without a sign, so the label
    // alone gives its direction. A blank count is taken as zero, which makes the whole 99,95
    // missing.
    const Row rows[] = {
        {"untouched", std::nullopt, QStringLiteral("Caixa Conferido (Sem diferença)"),
         QStringLiteral("R$ 0,00"), 99.95},
        {"10,00 short", QStringLiteral("8995"), QStringLiteral("Falta de Caixa:"),
         QStringLiteral("R$ 10,00"), 89.95},
        {"10,00 over", QStringLiteral("10995"), QStringLiteral("Sobra de Caixa:"),
         QStringLiteral("R$ 10,00"), 109.95},
        {"blank", QString(), QStringLiteral("Falta de Caixa:"), QStringLiteral("R$ 99,95"), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OpenWorld w;
        const CashSession session = *w.store.getActiveSession();
        storeMovement(w.database.service(),
                      cashMovement(QStringLiteral("sale-m"), session.id(), CashMovementType::sale,
                                   30, PaymentMethod::cash, at("2026-03-05T10:00:00.000")));
        storeMovement(w.database.service(),
                      cashMovement(QStringLiteral("reversal-m"), session.id(),
                                   CashMovementType::saleCancellation, 10.05, PaymentMethod::cash,
                                   at("2026-03-05T11:00:00.000")));
        storeMovement(w.database.service(),
                      cashMovement(QStringLiteral("bleed-m"), session.id(), CashMovementType::bleed,
                                   20, PaymentMethod::cash, at("2026-03-05T11:30:00.000")));
        // The movements were written straight to the database, past the provider. Its active
        // session has to be reloaded before it is handed to the dialog, or the totals would miss
        // them.
        awaitTask(w.provider.loadActiveSession());
        auto outcome =
            startDialog(CloseCashDialog::show(w.provider, *w.provider.activeSession(), &w.screen));

        // 100 + 30 - 20 - 10,05: every line of the box counts in the total.
        QStringList box;
        for (int line = 0; line < 5; ++line)
            box << w.textOf(QStringLiteral("close_cash_line_%1").arg(line));
        EXPECT_EQ(box, (QStringList{"R$ 100,00", "R$ 30,00", "R$ 0,00", "R$ 20,00", "R$ 10,05"}));
        EXPECT_EQ(w.textOf(QStringLiteral("expected_cash_text")), QStringLiteral("R$ 99,95"));

        auto *counted = w.find<QLineEdit>(QStringLiteral("declared_cash_input"));
        // The count starts at the expected amount, so confirming untouched declares no difference.
        EXPECT_EQ(counted->text(), QStringLiteral("99,95"));
        if (row.counted) {
            counted->clear();
            QTest::keyClicks(counted, *row.counted);
        }
        EXPECT_EQ(w.textOf(QStringLiteral("cash_difference_label")), row.label);
        EXPECT_EQ(w.textOf(QStringLiteral("cash_difference_text")), row.difference);
        w.press(QStringLiteral("confirm_close_cash_button"));

        // The close ends after the history, read on a worker, shows the closed shift.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->finished; }));
        EXPECT_EQ(outcome->answer, std::optional(true));
        // Read by id, because a closed session is no longer the active one.
        const std::optional<CashSession> closed = w.store.getSessionById(session.id());
        EXPECT_EQ(closed->status(), CashSessionStatus::closed);
        EXPECT_EQ(closed->declaredCash(), row.declared);
    }
}

// The dialog works on the session it received at opening, which can go stale. The store decides
// when the close is confirmed: it refuses a session that is already closed, and the dialog shows
// the reason and stays open.
TEST(CloseCashDialogTest, AFailedCloseStaysWithItsError)
{
    OpenWorld w;
    const CashSession session = *w.provider.activeSession();
    auto outcome = startDialog(CloseCashDialog::show(w.provider, session, &w.screen));
    // Closed meanwhile from another window.
    w.store.closeSession(session.id(), w.now, 100, [](const CashSession &) { return QString(); });
    w.type(QStringLiteral("closing_notes_input"), "Conferido");
    w.press(QStringLiteral("confirm_close_cash_button"));
    EXPECT_FALSE(outcome->finished);
    EXPECT_EQ(w.textOf(QStringLiteral("close_cash_error")),
              QStringLiteral("Bad state: O turno já foi fechado ou não existe."));
}

// A press on the screen beside the dialog: the open and close dialogs take it as a cancel, the
// movement dialog as nothing.
TEST(CashDialogsTest, AClickOutsideCancelsTheOpenAndCloseDialogsOnly)
{
    struct Row
    {
        const char *name;
        bool sessionOpen;
        // Kept as a function so that the dialog is created after the row's session is open. The
        // close dialog dereferences the active session and needs it to exist.
        std::function<QCoro::Task<std::optional<bool>>(DialogWorld &)> show;
        bool dismissed;
    };
    const Row rows[] = {
        {"the open dialog", false,
         [](DialogWorld &w) { return OpenCashDialog::show(w.provider, &w.screen); }, true},
        {"the close dialog", true,
         [](DialogWorld &w) {
             return CloseCashDialog::show(w.provider, *w.provider.activeSession(), &w.screen);
         },
         true},
        {"the movement dialog", true,
         [](DialogWorld &w) {
             return CashMovementDialog::show(w.provider, CashMovementType::supply, &w.screen);
         },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DialogWorld w;
        if (row.sessionOpen)
            w.open(100);
        auto outcome = startDialog(row.show(w));
        settle();
        // Sent to the native window and not to a widget, so Qt picks the receiver under the point
        // as it would for a real press. The position (4, 4) is in the corner of the 1024 by 768
        // screen, beside the dialog.
        QTest::mouseClick(w.screen.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
        settle();
        EXPECT_EQ(outcome->finished, row.dismissed);
        if (row.dismissed) {
            // A click outside counts like Escape, with no answer, and not like the close button's
            // false.
            EXPECT_EQ(outcome->answer, std::nullopt);
        }
        EXPECT_EQ(w.sessionCount(), row.sessionOpen ? 1 : 0);
        EXPECT_EQ(w.provider.activeSession().has_value(), row.sessionOpen) << "nothing changed";
    }
}

// --- Categories dialog ---

struct CategoriesWorld : DialogWorld
{
    // The categories are created before the dialog opens, so they are in its first list. The id of
    // "Fornecedor" is kept because the row buttons carry the id in their names.
    CategoriesWorld()
    {
        supplier = categoryNamed(QStringLiteral("Fornecedor"));
        categoryNamed(QStringLiteral("Limpeza"));
        outcome = startDialog(PaymentCategoriesDialog::show(provider, &screen));
        settle();
        dialog = screen.findChild<PaymentCategoriesDialog *>();
    }
    // Goes through the provider's list and looks up the row of each category by id, so the names
    // come in the provider's order and a category without a row is left out.
    QStringList rows()
    {
        QStringList names;
        for (const PaymentCategory &category : provider.paymentCategories()) {
            if (auto *widget =
                    dialog->findChild<QWidget *>(QStringLiteral("category_row_") + category.id))
                names << widget->findChild<QLabel *>(QStringLiteral("category_name"))->text();
        }
        return names;
    }
    // Reads the table itself, inactive categories included. A removal keeps the record and sets
    // active to 0, so a removed "Fornecedor" reads "Fornecedor 0".
    QStringList storedCategories()
    {
        SQLite::Statement query(database.database(),
                                "SELECT name, active FROM payment_category ORDER BY name_key, id");
        QStringList lines;
        while (query.executeStep())
            lines << QStringLiteral("%1 %2")
                         .arg(QString::fromStdString(query.getColumn(0).getString()))
                         .arg(query.getColumn(1).getInt());
        return lines;
    }
    void saveName(const QString &name)
    {
        auto *field = find<QLineEdit>(QStringLiteral("category_name_input"));
        // An edit starts from the existing name, which would otherwise be joined to the typed one.
        field->clear();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // The error line must exist even when there is nothing to say; hidden means no error, whatever
    // text it still holds.
    QString error()
    {
        auto *line = find<QLabel>(QStringLiteral("categories_error"));
        return line->isVisible() ? line->text() : QString();
    }

    QString supplier;
    std::shared_ptr<DialogOutcome<bool>> outcome;
    PaymentCategoriesDialog *dialog = nullptr;
};

TEST(PaymentCategoriesDialogTest, RefusesBlankAndDuplicateNamesAndAcceptsItsOwnInOtherCase)
{
    struct Row
    {
        const char *name;
        bool editSupplier;
        QString typed;
        QString error;
        QStringList stored;
    };
    // Names are compared without outer spaces or case: "  fornecedor " collides with "Fornecedor".
    // An edited category does not collide with itself, so "FORNECEDOR" is accepted and stored in
    // capitals. " Aluguel " is stored trimmed.
    const Row rows[] = {
        {"blank",
         false,
         QStringLiteral("   "),
         QStringLiteral("Informe um nome de até 100 caracteres."),
         {"Fornecedor 1", "Limpeza 1"}},
        {"duplicate in other case",
         false,
         QStringLiteral("  fornecedor "),
         QStringLiteral("Já existe uma categoria com esse nome."),
         {"Fornecedor 1", "Limpeza 1"}},
        {"renamed to its own name in capitals",
         true,
         QStringLiteral("FORNECEDOR"),
         QString(),
         {"FORNECEDOR 1", "Limpeza 1"}},
        {"created",
         false,
         QStringLiteral(" Aluguel "),
         QString(),
         {"Aluguel 1", "Fornecedor 1", "Limpeza 1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CategoriesWorld w;
        if (row.editSupplier)
            w.press(QStringLiteral("edit_category_") + w.supplier);
        else
            w.press(QStringLiteral("new_category_button"));
        EXPECT_EQ(w.dialog->focusWidget(), w.find(QStringLiteral("category_name_input")));
        w.saveName(row.typed);
        EXPECT_EQ(w.error(), row.error);
        EXPECT_EQ(w.storedCategories(), row.stored);
        // A refusal keeps the form with the name typed; a change hides it.
        EXPECT_EQ(w.find(QStringLiteral("category_name_input"))->isVisible(), !row.error.isEmpty());
    }
}

// Removing a category closes the form only if that category is the one being edited. A form for a
// new name has no such tie and keeps its text, even when the last category goes and the list shows
// its empty label.
TEST(PaymentCategoriesDialogTest, RemovingTheCategoryBeingEditedHidesTheForm)
{
    CategoriesWorld w;
    w.press(QStringLiteral("edit_category_") + w.supplier);
    w.press(QStringLiteral("remove_category_") + w.supplier);
    EXPECT_FALSE(w.find(QStringLiteral("category_name_input"))->isVisible());
    EXPECT_EQ(w.rows(), QStringList{QStringLiteral("Limpeza")});
    EXPECT_EQ(w.storedCategories(), (QStringList{"Fornecedor 0", "Limpeza 1"}));

    w.press(QStringLiteral("new_category_button"));
    QTest::keyClicks(w.find<QLineEdit>(QStringLiteral("category_name_input")), "Troco");
    // After the first removal one category is left, so first() is "Limpeza". Its id is read before
    // the press because the removal takes it out of the list.
    const QString cleaning = w.provider.paymentCategories().first().id;
    w.press(QStringLiteral("remove_category_") + cleaning);
    // Another category went: the form stays as it was.
    EXPECT_TRUE(w.find(QStringLiteral("category_name_input"))->isVisible());
    EXPECT_EQ(w.find<QLineEdit>(QStringLiteral("category_name_input"))->text(),
              QStringLiteral("Troco"));
    EXPECT_NE(w.dialog->findChild<QLabel *>(QStringLiteral("categories_empty")), nullptr);
}

TEST(PaymentCategoriesDialogTest, AStoreRefusalKeepsTheFormAndAPermissionFailureShows)
{
    CategoriesWorld w;
    // Removed from another window: the list did not see it.
    w.store.removePaymentCategory(w.supplier);
    // The removal went through the store and not the provider, so the dialog still has the row and
    // its edit button. The refusal comes on saving.
    w.press(QStringLiteral("edit_category_") + w.supplier);
    w.saveName(QStringLiteral("Fornecedores"));
    EXPECT_EQ(w.error(), QStringLiteral("Bad state: A categoria foi removida ou não existe."));
    EXPECT_EQ(w.find<QLineEdit>(QStringLiteral("category_name_input"))->text(),
              QStringLiteral("Fornecedores"));

    // The role changes while the dialog is open. Permission is checked on saving, so the form
    // still opens for the salesperson and the refusal appears in its error line.
    w.operators.bindSalesperson();
    w.press(QStringLiteral("new_category_button"));
    w.saveName(QStringLiteral("Aluguel"));
    EXPECT_EQ(w.error(), QStringLiteral("Acesso permitido somente a administradores."));
    w.press(QStringLiteral("close_categories_button"));
    EXPECT_TRUE(w.outcome->finished);
}

} // namespace
} // namespace pellacorda
