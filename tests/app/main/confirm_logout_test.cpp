/*
 * Checks the logout confirmation: when it asks, what each answer does and when it refuses. Each
 * test starts from a signed-in account and a shown window, starts the confirmation as a detached
 * task, then answers the message box found under that window. The outcome is read from the
 * signed-in user and the snack bar text. A running operation blocks the logout both before the
 * question and after the answer, and the holders of such operations are found through the provider
 * tree.
 */
#include "main/confirm_logout.h"

#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "features/pdv/domain/sale_cancellation_activity.h"
#include "support/await_task.h"
#include "support/cash_register_provider_fixture.h"
#include "support/pdv_fixture.h"
#include "support/sign_in_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// A signed-in account and a window to ask in.
struct LogoutScreen : fixtures::SignInFixture
{
    LogoutScreen()
    {
        storeLocalAccount(account.email, account.password);
        fixtures::awaitTask(auth.login(account.email, account.password, std::nullopt, {}, false));
        tree.addValue(auth);
        window.resize(400, 300);
        window.show();
    }

    // Detached, since the task stays suspended until the dialog is answered; the caller gets
    // control back and can inspect or click the box.
    void ask() { runDetached(confirmCompanyLogout(&window, tree)); }

    QList<QMessageBox *> confirmations() { return window.findChildren<QMessageBox *>(); }

    // Answers the open confirmation with the button of that name and lets the sign-out run.
    void answer(const char *button)
    {
        // value(0) gives a null pointer for an empty list, so a missing dialog fails the check
        // below instead of reading past the end.
        QMessageBox *dialog = confirmations().value(0);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        // Waits while the sign-out is loading, for at most 300 rounds of 10 ms, about three
        // seconds, and stops as soon as it is done.
        for (int round = 0; round < 300 && auth.isLoading(); ++round)
            QTest::qWait(10);
        QTest::qWait(20);
    }

    // Returns an empty string when no snack bar is shown, so a comparison with a message fails
    // without a null dereference.
    QString snackBar()
    {
        const auto *label = window.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label ? label->text() : QString();
    }

    ProviderTree tree;
    QWidget window;
};

TEST(ConfirmLogoutTest, AsksOnceAndOnlySimSignsOut)
{
    LogoutScreen s;
    ASSERT_TRUE(s.auth.user().has_value());
    s.ask();
    s.ask();
    ASSERT_EQ(s.confirmations().size(), 1) << "one confirmation at a time";
    QMessageBox *dialog = s.confirmations().first();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sair do sistema"));
    EXPECT_EQ(dialog->text(), QStringLiteral("Deseja realmente sair do sistema?"));
    // The focus starts on the button that stays signed in, so a stray key press does not sign the
    // user out.
    EXPECT_EQ(dialog->focusWidget(), dialog->findChild<QPushButton *>(QStringLiteral("logout_no")));

    s.answer("logout_no");
    EXPECT_TRUE(s.auth.user().has_value());

    // Asking again after a "no" shows that the limit of one confirmation ends with the answer and
    // does not last for the window's life.
    s.ask();
    ASSERT_EQ(s.confirmations().size(), 1) << "a new confirmation after the answer";
    s.answer("logout_yes");
    EXPECT_EQ(s.auth.user(), std::nullopt);

    s.ask();
    EXPECT_TRUE(s.confirmations().isEmpty()) << "nobody is signed in: nothing to ask";
}

TEST(ConfirmLogoutTest, AFailedSignOutIsToldAndTheUserStaysSignedIn)
{
    LogoutScreen s;
    // The remembered-access file cannot be removed: a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(s.folder.filePath(
        QString::fromLatin1(WindowsRememberedAccessStore::fileName) + QStringLiteral("/blocked"))));
    s.ask();
    s.answer("logout_yes");
    EXPECT_TRUE(s.auth.user().has_value());
    EXPECT_EQ(s.snackBar(),
              QStringLiteral("Não foi possível encerrar o acesso com segurança. Tente novamente."));
}

// The sales history's flag as a test sets it.
struct Cancellation : SaleCancellationActivity
{
    bool isCancelling() const override { return running; }
    bool running = false;
};

// Each row puts one kind of busy holder in the tree and expects a refusal straight away: no
// question, a message to wait, and the user still signed in.
TEST(ConfirmLogoutTest, WaitsForTheOperationAtHand)
{
    struct Row
    {
        const char *name;
        std::function<void(LogoutScreen &, ProviderTree &)> start;
    };
    // Each holder lives in its own fixture with its own file; the logout reads only their flags.
    fixtures::PdvFixture pointOfSale;
    fixtures::CashRegisterProviderFixture cash;
    Cancellation history;
    const Row rows[] = {
        {"a checkout printing its kitchen ticket",
         [&](LogoutScreen &, ProviderTree &tree) {
             pointOfSale.openCash();
             pointOfSale.pdv.addItem(pointOfSale.stock(QStringLiteral("lanche"), 10, true));
             // The slow kitchen printer keeps the checkout open for 1.5 seconds, long enough for
             // the logout to be asked while it is still running.
             pointOfSale.kitchen.wait = std::chrono::milliseconds(1500);
             CheckoutInput input{.userId = QStringLiteral("conta-7")};
             input.payments.append(
                 fixtures::salePaymentOf(QStringLiteral("pay-1"), PaymentMethod::cash, 10));
             // The lambda captures nothing and takes its data as parameters, because parameters
             // live in the coroutine's frame while captures would vanish with the temporary
             // lambda. The provider is passed by reference and must outlive the task; the input is
             // moved from the frame's own copy.
             runDetached([](PdvProvider &pdv, CheckoutInput input) -> QCoro::Task<> {
                 co_await pdv.checkout(std::move(input));
             }(pointOfSale.pdv, input));
             ASSERT_TRUE(pointOfSale.pdv.isCheckoutInProgress());
             tree.addValue(pointOfSale.pdv);
         }},
        {"a sale being cancelled",
         [&](LogoutScreen &, ProviderTree &tree) {
             history.running = true;
             // The type is named so that the holder is registered under the interface; deduction
             // would register it as Cancellation.
             tree.addValue<SaleCancellationActivity>(history);
         }},
        {"a cash opening printing its receipt",
         [&](LogoutScreen &, ProviderTree &tree) {
             cash.slowOpeningPrinter.delay = std::chrono::milliseconds(1500);
             runDetached([](CashRegisterProvider &provider) -> QCoro::Task<> {
                 co_await provider.openSession(50);
             }(cash.provider));
             ASSERT_TRUE(cash.provider.isLoading() || cash.provider.isOutputBusy());
             tree.addValue(cash.provider);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new screen, and so a new tree, for each row keeps the earlier rows' holders out, even
        // though their slow operations may still be running.
        LogoutScreen s;
        row.start(s, s.tree);
        s.ask();
        EXPECT_TRUE(s.confirmations().isEmpty());
        EXPECT_EQ(s.snackBar(), QStringLiteral("Aguarde a operação atual antes de sair."));
        EXPECT_TRUE(s.auth.user().has_value());
    }
    // The detached checkout and cash opening still use the fixtures above, so the test lets both
    // finish, for up to five seconds, before those are destroyed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !pointOfSale.pdv.isCheckoutInProgress() && !cash.provider.isLoading(); },
        5000));
}

// The flag is false when the question opens and turns true before the answer, so the refusal can
// only come from a second check made after "yes".
TEST(ConfirmLogoutTest, AnOperationStartedWhileAskingKeepsTheUserSignedIn)
{
    LogoutScreen s;
    Cancellation history;
    s.tree.addValue<SaleCancellationActivity>(history);
    s.ask();
    ASSERT_EQ(s.confirmations().size(), 1) << "an idle holder lets the question through";
    history.running = true;
    s.answer("logout_yes");
    EXPECT_TRUE(s.auth.user().has_value());
    EXPECT_EQ(s.snackBar(), QStringLiteral("Aguarde a operação atual antes de sair."));
}

} // namespace
} // namespace pellacorda
