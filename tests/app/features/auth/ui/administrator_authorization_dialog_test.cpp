/*
 * These tests click and type through the dialog that collects an administrator's consent for a
 * discount or a cancellation, then check the authorization it hands out. A shared fixture builds
 * an operator session whose credential check is a coroutine the test can delay, make throw or
 * inspect. A test binds an operator first, since the role decides which fields exist and whether a
 * dialog is needed at all. Submitting starts the check, and the test pumps events until the dialog
 * stops working.
 */
#include "features/auth/ui/administrator_authorization_dialog.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "support/await_task.h"
#include "support/preference_files.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;

// His id differs from both operators the fixture can bind, so a test can tell who authorized from
// who asked.
const OperatorIdentity kManager{QStringLiteral("adm-9"), QStringLiteral("Gerente"),
                                OperatorRole::admin};

// Holds the session and everything it depends on. A test adjusts the public hooks after
// construction and before submitting, because the check reads them only when it runs.
struct Counter
{
    Counter()
    {
        // The theme is set before a test creates its widgets, and the session is initialized
        // before an operator is bound.
        ApplicationTheme::apply(AppTheme::lightTheme());
        session.initialize();
    }

    void bindSalesperson() { session.bindCompany(QStringLiteral("seller-1"), true, "Bia"); }
    void bindAdministrator() { session.bindCompany(QStringLiteral("adm-1"), false, "Ana"); }

    // Gives null when the dialog has no child of that type and name. Tests rely on this to prove
    // that a field was never built.
    template <typename T> T *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }
    // A hidden label counts as no error and gives null. Visibility depends on the window too, so
    // the dialog must be shown first.
    QLabel *visibleError(QWidget &dialog, const char *name)
    {
        QLabel *label = child<QLabel>(dialog, name);
        return label && label->isVisible() ? label : nullptr;
    }
    void submit(AdministratorAuthorizationDialog &dialog)
    {
        QTest::mouseClick(child<QPushButton>(dialog, "administrator_authorization_submit"),
                          Qt::LeftButton);
    }
    void waitWhileWorking(AdministratorAuthorizationDialog &dialog)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Pumping events lets the delayed check resume. After five seconds the loop gives up, so a
        // check that hangs ends in a failed expectation and not in an endless test.
        while (dialog.isWorking() && elapsed.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A picture for a person to look at, in the folder PELLACORDA_ACCOUNTS_SHOTS names.
    void shoot(QWidget &dialog, const QString &name)
    {
        // Without the variable nothing is written, so ordinary runs leave no pictures.
        const QString folder = qEnvironmentVariable("PELLACORDA_ACCOUNTS_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QApplication::processEvents();
        dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // The order matters: the preferences take their path from the files, the access mode store
    // uses the preferences, and the session uses that store and the hooks above it. Destruction
    // runs the other way round.
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    LocalAccessModeStore accessModeStore{preferences};
    std::function<void()> duringCheck = [] {};
    std::chrono::milliseconds checkTakes{0};
    std::vector<std::pair<QString, QString>> checked;
    OperatorSessionProvider session{
        [this](QString login, QString password) -> QCoro::Task<std::optional<OperatorIdentity>> {
            // Recorded before any waiting or failing, so the list also shows attempts that are
            // refused or throw.
            checked.emplace_back(login, password);
            // With no delay the coroutine does not suspend here. With one, control returns to the
            // event loop and the dialog can be examined while it works.
            if (checkTakes.count() > 0)
                co_await QCoro::sleepFor(checkTakes);
            // Runs before the comparison, so a hook that throws makes even correct credentials end
            // in an error.
            duringCheck();
            // The comparison is exact: a login with spaces around it or a password in another case
            // is refused.
            if (login == "gerente@loja.com" && password == "certa")
                co_return kManager;
            // An empty result means refused credentials, which the dialog reports differently from
            // an exception.
            co_return std::nullopt;
        },
        accessModeStore};
};

TEST(AdministratorAuthorizationDialogTest, TitlesFieldsAndButtonsFollowTheActionAndTheOperator)
{
    struct Row
    {
        const char *name;
        bool administrator;
        AuthorizationAction action;
        bool requireReason;
        const char *title;
        const char *button;
        bool credentials;
        bool reason;
    };
    // A cancellation asks for a reason although requireReason is false, while a discount asks for
    // one only when it is true. Credentials depend on the operator alone: the administrator's row
    // has none.
    const Row rows[] = {
        {"a salesperson's discount", false, AuthorizationAction::discount, false,
         "Autorização do Administrador", "Autorizar", true, false},
        {"a salesperson's cancellation", false, AuthorizationAction::cancelSale, false,
         "Autorizar Cancelamento", "Autorizar Cancelamento", true, true},
        {"an administrator's cancellation asks only the reason", true,
         AuthorizationAction::cancelSale, false, "Autorizar Cancelamento", "Autorizar Cancelamento",
         false, true},
        {"a discount that needs a reason", false, AuthorizationAction::discount, true,
         "Autorização do Administrador", "Autorizar", true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter counter;
        row.administrator ? counter.bindAdministrator() : counter.bindSalesperson();
        AdministratorAuthorizationDialog dialog(counter.session, row.action, "sale-1",
                                                row.requireReason);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), row.title);
        EXPECT_EQ(counter.child<QPushButton>(dialog, "administrator_authorization_submit")->text(),
                  row.button);
        // Fields that do not apply must be absent, not just hidden, because the lookup would also
        // find a hidden one.
        EXPECT_EQ(counter.child<QLineEdit>(dialog, "administrator_username") != nullptr,
                  row.credentials);
        EXPECT_EQ(counter.child<QLineEdit>(dialog, "administrator_password") != nullptr,
                  row.credentials);
        EXPECT_EQ(counter.child<QPlainTextEdit>(dialog, "cancellation_reason") != nullptr,
                  row.reason);
        counter.shoot(dialog, QString::fromLatin1(row.name).replace(' ', '_'));
    }
}

TEST(AdministratorAuthorizationDialogTest, TheKeyboardStartsInTheFirstField)
{
    struct Row
    {
        const char *name;
        bool administrator;
        const char *focused;
    };
    // Both rows open the same cancellation. The administrator has no credential fields, so the
    // reason comes first for him.
    const Row rows[] = {
        {"an administrator types the reason", true, "cancellation_reason"},
        {"a salesperson types the administrator's e-mail", false, "administrator_username"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter counter;
        row.administrator ? counter.bindAdministrator() : counter.bindSalesperson();
        AdministratorAuthorizationDialog dialog(counter.session, AuthorizationAction::cancelSale,
                                                "sale-1", false);
        dialog.show();
        // The application has no focus widget until a window is active, so the test waits before
        // asking for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QLatin1String(row.focused));
        QTest::keyClicks(focused, QStringLiteral("Cliente desistiu"));
        const auto *reason = counter.child<QPlainTextEdit>(dialog, "cancellation_reason");
        // The typed text must land in the reason for the administrator. For the salesperson it
        // goes to the e-mail field and the reason stays empty.
        EXPECT_EQ(reason->toPlainText().isEmpty(), !row.administrator);
    }
}

TEST(AdministratorAuthorizationDialogTest, BlankFieldsAreNamedBeforeAnythingIsChecked)
{
    Counter counter;
    counter.bindSalesperson();
    AdministratorAuthorizationDialog dialog(counter.session, AuthorizationAction::cancelSale,
                                            "sale-1", false);
    dialog.show();
    // Spaces and line breaks count as blank here and in the reason below. The password is left
    // untouched, so all three fields are missing at once and each must show its own message.
    counter.child<QLineEdit>(dialog, "administrator_username")->setText("   ");
    counter.child<QPlainTextEdit>(dialog, "cancellation_reason")->setPlainText(" \n ");
    counter.submit(dialog);

    EXPECT_EQ(counter.visibleError(dialog, "administrator_username_error")->text(),
              "Informe o e-mail do administrador.");
    EXPECT_EQ(counter.visibleError(dialog, "administrator_password_error")->text(),
              "Informe a senha.");
    EXPECT_EQ(counter.visibleError(dialog, "cancellation_reason_error")->text(),
              "Informe o motivo do cancelamento.");
    // The session was never asked, so blank input costs no credential check.
    EXPECT_TRUE(counter.checked.empty());
    EXPECT_TRUE(dialog.isVisible());
    counter.shoot(dialog, "blank_fields");
}

TEST(AdministratorAuthorizationDialogTest, RefusedAndFailedChecksShowTheirMessageAndKeepTheDialog)
{
    struct Row
    {
        const char *name;
        QString password;
        std::function<void()> duringCheck;
        QString message;
    };
    // The first row is refused by the comparison. The second has the right password, but its hook
    // throws, and the text of that exception must not reach the user: a general message appears
    // instead.
    const Row rows[] = {
        {"credentials that are not an administrator's", "errada", [] {},
         "Informe e-mail e senha de um administrador ativo."},
        {"a failure of another kind", "certa",
         [] { throw StateError(QStringLiteral("banco travado")); },
         "Não foi possível validar a autorização. Tente novamente."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Counter counter;
        counter.bindSalesperson();
        counter.duringCheck = row.duringCheck;
        AdministratorAuthorizationDialog dialog(counter.session, AuthorizationAction::discount,
                                                "cart-1", false);
        dialog.show();
        QTest::keyClicks(counter.child<QLineEdit>(dialog, "administrator_username"),
                         " gerente@loja.com ");
        QTest::keyClicks(counter.child<QLineEdit>(dialog, "administrator_password"), row.password);
        counter.submit(dialog);
        counter.waitWhileWorking(dialog);

        EXPECT_EQ(counter.visibleError(dialog, "administrator_authorization_error")->text(),
                  row.message);
        EXPECT_TRUE(dialog.isVisible());
        // A failed attempt leaves no authorization behind, and the enabled button below allows
        // another try.
        EXPECT_EQ(dialog.authorization(), std::nullopt);
        EXPECT_TRUE(
            counter.child<QPushButton>(dialog, "administrator_authorization_submit")->isEnabled());
        // The row is a reference into the array, so the subtraction gives its index and the
        // pictures are named refused_0 and refused_1.
        counter.shoot(dialog, QStringLiteral("refused_") + QString::number(&row - rows));
    }
}

TEST(AdministratorAuthorizationDialogTest, WhileTheCheckRunsNothingChangesAndItCannotBeClosed)
{
    Counter counter;
    counter.bindSalesperson();
    // Long enough for the checks below to run while the credentials are still being verified.
    counter.checkTakes = 300ms;
    AdministratorAuthorizationDialog dialog(counter.session, AuthorizationAction::cancelSale,
                                            "sale-1", false);
    dialog.show();
    auto *password = counter.child<QLineEdit>(dialog, "administrator_password");
    auto *visibility = counter.child<QToolButton>(dialog, "administrator_password_visibility");
    EXPECT_EQ(visibility->toolTip(), "Mostrar senha");
    QTest::mouseClick(visibility, Qt::LeftButton);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(visibility->toolTip(), "Ocultar senha");

    counter.child<QLineEdit>(dialog, "administrator_username")->setText("gerente@loja.com");
    password->setText("certa");
    counter.child<QPlainTextEdit>(dialog, "cancellation_reason")->setPlainText(" Troca ");
    counter.submit(dialog);
    // Everything up to the wait assumes a running check, so the test stops here if it has already
    // ended.
    ASSERT_TRUE(dialog.isWorking());
    for (const char *name :
         {"administrator_username", "administrator_password", "administrator_password_visibility",
          "cancellation_reason", "administrator_authorization_cancel",
          "administrator_authorization_submit"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(counter.child<QWidget>(dialog, name)->isEnabled());
    }
    counter.shoot(dialog, "working");
    // Escape and closing the window are separate ways out, and neither may dismiss the dialog
    // while the check runs.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());

    counter.waitWhileWorking(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const OperationAuthorization granted = *dialog.authorization();
    // Exactly one check ran, with the values entered before the fields were locked.
    EXPECT_EQ(counter.checked,
              (std::vector<std::pair<QString, QString>>{{"gerente@loja.com", "certa"}}));
    EXPECT_EQ(granted.authorizerId, "adm-9");
    EXPECT_EQ(granted.operatorId, "seller-1");
    // The reason was entered as " Troca " and comes back without the outer spaces.
    EXPECT_EQ(granted.reason, "Troca");
    // The session must accept the consent for the same action and the same sale it was given for,
    // and return it unchanged.
    EXPECT_EQ(counter.session.validateAuthorization(AuthorizationAction::cancelSale, "sale-1",
                                                    granted, std::nullopt),
              granted);
}

TEST(AdministratorAuthorizationDialogTest, AnAdministratorsDiscountIsSelfIssuedWithoutADialog)
{
    Counter counter;
    counter.bindAdministrator();
    // The parent for a possible dialog. Finding no dialog among its children shows that none was
    // left there.
    QWidget context;
    const std::optional<OperationAuthorization> granted =
        fixtures::awaitTask(showAdministratorAuthorization(
            &context, counter.session, AuthorizationAction::discount, "cart-1"));
    ASSERT_TRUE(granted.has_value());
    // The bound administrator is the authorizer, and no credentials were asked for.
    EXPECT_EQ(granted->authorizerId, "adm-1");
    EXPECT_TRUE(context.findChildren<QDialog *>().isEmpty());
}

TEST(AdministratorAuthorizationDialogTest, ACancelledDialogGivesNoConsent)
{
    Counter counter;
    counter.bindSalesperson();
    QWidget context;
    // Queued before the call below, because that call waits for an answer. The timer fires in the
    // event loop that runs meanwhile, when the dialog is already open, and presses cancel.
    QTimer::singleShot(0, &context, [&context] {
        auto *dialog = context.findChild<AdministratorAuthorizationDialog *>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>("administrator_authorization_cancel"),
                          Qt::LeftButton);
    });
    EXPECT_EQ(fixtures::awaitTask(showAdministratorAuthorization(
                  &context, counter.session, AuthorizationAction::discount, "cart-1")),
              std::nullopt);
    // Qt holds back deferred deletions until control returns to a suitable event loop, so they are
    // delivered by hand before looking for the dialog.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(context.findChild<QDialog *>(), nullptr); // the dialog goes once answered
}

} // namespace
} // namespace pellacorda
