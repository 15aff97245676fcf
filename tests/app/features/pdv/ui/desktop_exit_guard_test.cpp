/*
 * Closes a real window that has the exit guard inside it and checks when the window goes away and
 * when a question holds it open. Each test builds the same window, asks it to close, reads the
 * dialog's text, then answers with a button or Escape. The state of the point of sale picks the
 * question: an empty cart can be left, while a filled cart or a running checkout offers only a way
 * back.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/detached_task.h"
#include "features/pdv/ui/desktop_exit_guard.h"
#include "support/dialog_outcome.h"
#include "support/pdv_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::settle;

// A window whose root view is the guard, over the real point of sale of an open till.
class GuardedWindow : public fixtures::PdvFixture
{
public:
    GuardedWindow()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        openCash();
        auto *layout = new QVBoxLayout(&window);
        // The guard gets a function that returns the point of sale, not the object. The layout
        // makes the window its parent, so the window deletes it.
        guard = new DesktopExitGuard([this] { return &pdv; }, new QLabel(QStringLiteral("tela")));
        layout->addWidget(guard);
        window.resize(800, 600);
        window.show();
        settle();
    }

    QDialog *question() { return window.findChild<QDialog *>(QStringLiteral("exit_guard_dialog")); }
    QString questionText()
    {
        QDialog *dialog = question();
        // With no dialog up the text is empty, so a comparison fails instead of reading through a
        // null pointer.
        return dialog ? dialog->findChild<QLabel *>(QStringLiteral("confirmation_text"))->text()
                      : QString();
    }
    // The question does not block: close() returns with the dialog still open, and the test goes
    // on to read and answer it.
    void askToClose()
    {
        window.close();
        settle();
    }
    // A null button name stands for Escape. A failed ASSERT here leaves only this helper, not the
    // test that called it.
    void answer(const char *button)
    {
        QDialog *dialog = question();
        ASSERT_NE(dialog, nullptr);
        if (button)
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QLatin1String(button)),
                              Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
    }

    // Destroyed before the base fixture, so the guard never outlives the point of sale its
    // function returns.
    QWidget window;
    DesktopExitGuard *guard;
};

TEST(DesktopExitGuardTest, AnEmptyCartClosesOnlyOnSimSair)
{
    GuardedWindow f;
    // The second pass asks again after a refusal, which shows that one "no" does not stop later
    // questions.
    for (const char *refusal : {"exit_guard_cancel", static_cast<const char *>(nullptr)}) {
        f.askToClose();
        EXPECT_EQ(f.questionText(),
                  QStringLiteral("Tem certeza que deseja fechar o Pellacorda Desktop?"));
        f.answer(refusal);
        EXPECT_TRUE(f.window.isVisible());
    }
    f.askToClose();
    f.answer("exit_guard_confirm");
    EXPECT_FALSE(f.window.isVisible());
}

TEST(DesktopExitGuardTest, AFilledCartKeepsTheWindowWhateverIsPressed)
{
    GuardedWindow f;
    // Two units at 21,15 make the 42,30 quoted in the question.
    const Product product = f.stock(QStringLiteral("p1"), 21.15);
    f.pdv.addItem(product);
    f.pdv.addItem(product);
    for (const char *answer : {"exit_guard_back", static_cast<const char *>(nullptr)}) {
        f.askToClose();
        EXPECT_EQ(
            f.questionText(),
            QStringLiteral("Existem produtos adicionados no pedido atual (Total: R$ 42,30). "
                           "Para fechar o sistema, conclua ou cancele a venda em andamento."));
        EXPECT_EQ(f.question()->findChild<QAbstractButton *>(QStringLiteral("exit_guard_confirm")),
                  nullptr);
        f.answer(answer);
        EXPECT_TRUE(f.window.isVisible());
    }
}

TEST(DesktopExitGuardTest, ASaleBeingFinishedKeepsTheWindowAfterTheCartEmptied)
{
    GuardedWindow f;
    f.pdv.addItem(f.stock(QStringLiteral("lanche"), 10, true));
    // The slow kitchen keeps the checkout running after the cart has emptied, the state this test
    // needs.
    f.kitchen.wait = std::chrono::milliseconds(3000);
    bool done = false;
    CheckoutInput input{.userId = QStringLiteral("conta-7")};
    input.payments.append(
        fixtures::salePaymentOf(QStringLiteral("pay-1"), PaymentMethod::cash, 10));
    // The lambda captures nothing: a coroutine's parameters live in its frame, while captures
    // would die with the temporary lambda at the end of this statement.
    runDetached([](PdvProvider &pdv, CheckoutInput input, bool &done) -> QCoro::Task<> {
        co_await pdv.checkout(std::move(input));
        done = true;
    }(f.pdv, input, done));
    settle();
    // Both conditions matter, since an empty cart alone would bring up the question that can be
    // confirmed.
    ASSERT_TRUE(f.pdv.isCheckoutInProgress());
    ASSERT_TRUE(f.pdv.isEmpty());
    f.askToClose();
    EXPECT_EQ(f.questionText(), QStringLiteral("Aguarde a finalização da venda antes de sair."));
    f.answer("exit_guard_back");
    EXPECT_TRUE(f.window.isVisible());
    // The coroutine holds references to done and to the fixture, so it has to end before they go
    // out of scope.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

TEST(DesktopExitGuardTest, ASecondCloseWhileAskingIsRefusedAtOnce)
{
    GuardedWindow f;
    f.askToClose();
    ASSERT_NE(f.question(), nullptr);
    // Goes straight to the guard, not through the window: the call ends at once with false, and
    // the first question stays up.
    const auto second = fixtures::startDialog(f.guard->requestExit());
    EXPECT_TRUE(second->finished);
    EXPECT_FALSE(second->answer);
    f.askToClose();
    EXPECT_EQ(f.window.findChildren<QDialog *>().size(), 1);
    f.answer("exit_guard_cancel");
    EXPECT_FALSE(f.guard->isAsking());
    EXPECT_TRUE(f.window.isVisible());
}

} // namespace
} // namespace pellacorda
