/*
 * Puts a discount on a cart through applyAuthorizedDiscount and checks who has to consent. An
 * administrator's session grants it directly, while a salesperson's opens a dialog on the given
 * widget, which a queued callback fills in or cancels while the call is being awaited. Each case
 * then reads the cart: a granted discount is there with its authorizer, a refused one leaves the
 * cart at zero.
 */
#include "features/auth/domain/operator_failure.h"
#include "features/auth/ui/administrator_authorization_dialog.h"
#include "features/pdv/ui/authorized_discount.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/pdv_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// A cart of 20.00 at the counter's screen.
class AuthorizedDiscount : public fixtures::PdvFixture
{
public:
    AuthorizedDiscount() { pdv.addItem(fixtures::cartProduct(QStringLiteral("p1"), 20)); }

    // Blocks until the task ends, so the answer to a dialog has to be queued before this is
    // called.
    bool apply(double discount, QWidget *context)
    {
        return awaitTask(
            applyAuthorizedDiscount(context, pdv, operatorSession.session, prompt, discount));
    }

    // Answers the administrator's dialog once it shows: with these credentials, or cancelled.
    void answerDialog(std::optional<std::pair<QString, QString>> credentials)
    {
        // Runs on a later turn of the event loop, by which time apply() has put the dialog up. The
        // credentials are captured by value because the argument is gone by then.
        QTimer::singleShot(0, &screen, [this, credentials] {
            auto *dialog = screen.findChild<AdministratorAuthorizationDialog *>();
            ASSERT_NE(dialog, nullptr);
            if (!credentials) {
                QTest::mouseClick(
                    dialog->findChild<QPushButton *>("administrator_authorization_cancel"),
                    Qt::LeftButton);
                return;
            }
            QTest::keyClicks(dialog->findChild<QLineEdit *>("administrator_username"),
                             credentials->first);
            QTest::keyClicks(dialog->findChild<QLineEdit *>("administrator_password"),
                             credentials->second);
            QTest::mouseClick(
                dialog->findChild<QPushButton *>("administrator_authorization_submit"),
                Qt::LeftButton);
        });
    }

    DialogAdministratorConsentPrompt prompt{operatorSession.session};
    QWidget screen;
};

TEST(ApplyAuthorizedDiscount, anAdministratorGrantsItWithoutADialog)
{
    AuthorizedDiscount f;
    // The fixture's session starts as an administrator's, so nothing was queued to answer a
    // dialog.
    EXPECT_TRUE(f.apply(5, &f.screen));
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 5);
    EXPECT_EQ(f.pdv.discountAuthorization()->authorizerId, QStringLiteral("adm-1"));
    EXPECT_TRUE(f.screen.findChildren<QDialog *>().isEmpty());
    // Its own refusals reach the screen.
    EXPECT_EQ(failureOf([&] { f.apply(20.01, &f.screen); }),
              QStringLiteral("ArgumentError: O desconto deve estar entre zero e o subtotal do "
                             "pedido."));
}

TEST(ApplyAuthorizedDiscount, aSalespersonAsksAnAdministratorForThisCart)
{
    AuthorizedDiscount f;
    f.operatorSession.bindSalesperson();

    // The cancelled attempt comes first, so the zero discount and missing authorization show that
    // it left nothing on the cart.
    f.answerDialog(std::nullopt);
    EXPECT_FALSE(f.apply(5, &f.screen));
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
    EXPECT_FALSE(f.pdv.discountAuthorization());

    f.answerDialog(std::pair{QStringLiteral("gerente@loja.com"), QStringLiteral("certa")});
    EXPECT_TRUE(f.apply(5, &f.screen));
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 5);
    EXPECT_EQ(f.pdv.discountAuthorization()->authorizerId, QStringLiteral("adm-9"));
    // The consent is tied to this cart and this amount: its operation id equals the target
    // computed for a discount of 5.
    EXPECT_EQ(f.pdv.discountAuthorization()->operationId, f.pdv.discountTarget(5));
}

TEST(ApplyAuthorizedDiscount, noDialogOnceTheScreenIsGone)
{
    AuthorizedDiscount f;
    f.operatorSession.bindSalesperson();
    // Without a widget to hold the dialog, the call fails with the refusal's text instead of
    // returning false.
    EXPECT_EQ(failureTextOf([&] { f.apply(5, nullptr); }),
              QStringLiteral("Esta operação exige autorização de um administrador."));
    EXPECT_DOUBLE_EQ(f.pdv.cartDiscount(), 0);
}

} // namespace
} // namespace pellacorda
