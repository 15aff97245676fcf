/*
 * Drives the registration dialog through its named widgets and checks what reaches the screen, the
 * local database and a test backend. RegisterScreen puts the sign-in fixture, a provider tree and
 * the dialog together; a test fills the fields, submits, and then reads the messages, the banner,
 * the signed-in user or the backend's request list. Refused registrations are expected to leave
 * that list empty, so a check that runs too late shows up even when its message is right. The last
 * two tests build their own dialog, because they need the default opener or the static show call.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/error_banner.h"
#include "features/auth/ui/register_dialog.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "support/await_task.h"
#include "support/product_fixture.h"
#include "support/scoped_backend_address.h"
#include "support/screenshots.h"
#include "support/sign_in_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The members depend on their order: the base class is built first, so its backend can supply the
// address, and the dialog comes last, so it is destroyed before the tree and the address.
struct RegisterScreen : fixtures::SignInFixture
{
    RegisterScreen()
    {
        // The dialog has already been constructed with this tree, but the services go in before it
        // is shown or used.
        tree.addValue(database.service());
        tree.addValue(auth);
        // messages() relies on this: Qt reports a label as visible only while its window is shown
        // too, so in a hidden dialog every field would seem to have passed.
        dialog.show();
    }

    void fill(const QString &name,
              const QString &phone,
              const QString &email,
              const QString &password,
              const QString &confirmation)
    {
        field("register_name_input")->setText(name);
        field("register_phone_input")->setText(phone);
        field("register_email_input")->setText(email);
        field("register_password_input")->setText(password);
        field("register_confirm_password_input")->setText(confirmation);
    }

    // findChild gives null when no line edit has this object name, so the names used here must
    // match those the dialog sets.
    QLineEdit *field(const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }

    // The message under each field, in field order, empty where the field passed.
    QStringList messages()
    {
        QStringList texts;
        for (const char *name :
             {"register_name_input", "register_phone_input", "register_email_input",
              "register_password_input", "register_confirm_password_input"}) {
            // The label's name is the field's name plus a suffix: "register_name_input" leads to
            // "register_name_input_error".
            const auto *label =
                dialog.findChild<QLabel *>(QLatin1String(name) + QLatin1String("_error"));
            texts << (label->isVisible() ? label->text() : QString());
        }
        return texts;
    }

    void submit()
    {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("register_submit_button")),
                          Qt::LeftButton);
        // Waits in steps of 10 ms for at most 300 rounds, about 3 seconds, while auth reports
        // loading. If a field check stops the registration, isLoading() is false from the start
        // and the loop ends at once. The wait after it lets the event loop run what follows the
        // end of loading.
        for (int round = 0; round < 300 && auth.isLoading(); ++round)
            QTest::qWait(10);
        QTest::qWait(10);
    }

    fixtures::ScopedBackendAddress backendAddress{backend.baseAddress().toUtf8()};
    ProviderTree tree;
    // The opener reports failure for every address, so openTermsOfUse() has to show the address
    // instead of relying on a browser.
    RegisterDialog dialog{tree, nullptr, [](const QString &) { return false; }};
};

TEST(RegisterDialogTest, FieldChecksShowTheirMessagesAndSendNothing)
{
    ApplicationTheme::apply(AppTheme::lightTheme());
    const QString ok = QString();
    struct Row
    {
        const char *name;
        QString nameText, phone, email, password, confirmation;
        QStringList messages;
    };
    // The expected texts follow the order of messages(). "a  " is three characters long but counts
    // as one, so spaces after a name are dropped, while "segredo1 " does not match "segredo1", so
    // passwords are compared with their spaces. "91+99999-9999" has eleven digits and still fails
    // because of where the plus stands.
    const Row rows[] = {
        {"all empty",
         "",
         "",
         "",
         "",
         "",
         {QStringLiteral("Nome é obrigatório"), QStringLiteral("Telefone é obrigatório"),
          QStringLiteral("E-mail é obrigatório"), QStringLiteral("Senha é obrigatória"), ok}},
        {"short name, 9-digit phone, e-mail without dot, 4-character password",
         "a  ",
         "919999999",
         "ana@loja",
         "abcd",
         "abcd",
         {QStringLiteral("Nome deve ter no mínimo 2 caracteres"),
          QStringLiteral("Telefone deve ter 10 ou 11 números com DDD (ou +código internacional)"),
          QStringLiteral("Informe um e-mail válido"),
          QStringLiteral("Senha deve ter no mínimo 5 caracteres"), ok}},
        {"a bad international phone and a confirmation with a trailing space",
         "Ana",
         "+12",
         "ana@loja.com",
         "segredo1",
         "segredo1 ",
         {ok, QStringLiteral("Informe um telefone internacional válido (7 a 15 dígitos)"), ok, ok,
          QStringLiteral("As senhas não coincidem")}},
        {"a plus sign not first",
         "Ana",
         "91+99999-9999",
         "ana@loja.com",
         "segredo1",
         "segredo1",
         {ok,
          QStringLiteral("Telefone deve ter 10 ou 11 números com DDD (ou +código internacional)"),
          ok, ok, ok}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RegisterScreen s;
        s.fill(row.nameText, row.phone, row.email, row.password, row.confirmation);
        s.submit();
        EXPECT_EQ(s.messages(), row.messages);
        EXPECT_TRUE(s.backend.requests().empty());
        // Comparing addresses picks out the second row, which shows four errors at once. This
        // works only because the loop takes each row by reference.
        if (&row == &rows[1]) {
            s.dialog.resize(480, 760);
            EXPECT_TRUE(fixtures::saveScreenshot(s.dialog, QStringLiteral("register-errors.png")));
        }
    }
}

TEST(RegisterDialogTest, NamesStopAtFortyCharacters)
{
    RegisterScreen s;
    // Key events pass through the widget's input handling one by one, and one of the 41 characters
    // is dropped.
    QTest::keyClicks(s.field("register_name_input"), QString(41, u'a'));
    EXPECT_EQ(s.field("register_name_input")->text().size(), 40);
}

TEST(RegisterDialogTest, UnacceptedTermsStopTheRegistration)
{
    RegisterScreen s;
    EXPECT_TRUE(
        s.dialog.findChild<QCheckBox *>(QStringLiteral("register_terms_checkbox"))->isChecked());
    // The box starts ticked, so the refusal is reached only by clearing it. The other entries are
    // valid, which leaves the terms as the sole reason.
    s.dialog.findChild<QCheckBox *>(QStringLiteral("register_terms_checkbox"))->setChecked(false);
    s.fill(QStringLiteral("Ana"), QStringLiteral("+1 555 000 0000"), QStringLiteral("ana@loja.com"),
           QStringLiteral("segredo1"), QStringLiteral("segredo1"));
    s.submit();
    EXPECT_EQ(s.dialog.findChild<ErrorBanner *>(QStringLiteral("register_error_banner"))->message(),
              QStringLiteral("Você precisa aceitar os termos de uso para prosseguir"));
    EXPECT_TRUE(s.backend.requests().empty());
}

TEST(RegisterDialogTest, RegistersAtTheBackendAndSignsTheOwnerIn)
{
    ApplicationTheme::apply(AppTheme::lightTheme());
    RegisterScreen s;
    s.dialog.resize(480, 760);
    EXPECT_TRUE(fixtures::saveScreenshot(s.dialog, QStringLiteral("register-dialog.png")));
    s.fill(QStringLiteral("Dona Maria"), QStringLiteral("(91) 99999-9999"), s.account.email,
           s.account.password, s.account.password);
    s.submit();
    EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(s.auth.user().has_value());
    EXPECT_EQ(s.auth.user()->userId, s.account.userId);
    EXPECT_EQ(s.auth.user()->role, QStringLiteral("admin"));
    // The punctuation is dropped: "(91) 99999-9999" is kept as its eleven digits.
    EXPECT_EQ(s.auth.registeredPhone(), QStringLiteral("91999999999"));
    EXPECT_TRUE(s.auth.pendingIssuerOnboarding());
}

// A new owner starts from an empty store; while the earlier shop still has work to send (an open
// cash session, a product not yet sent), its data stays, the new owner is not signed in over it,
// and no account is created at the backend that could not be used here.
TEST(RegisterDialogTest, TheEarlierShopsDataIsWipedUnlessItStillHasWorkToSend)
{
    struct Row
    {
        const char *name;
        const char *pendingWork; // SQL that leaves work to send, or none
        // Part of the banner text expected for a refusal, or null where the registration should go
        // through.
        const char *refusal;
    };
    const Row rows[] = {
        {"nothing pending", nullptr, nullptr},
        {"an open cash session",
         "INSERT INTO cash_session (id, operator_id, operator_name, opened_at) "
         "VALUES ('caixa-1', 'op-1', 'Antiga', '2026-12-01T08:00:00')",
         "1 caixa aberto"},
        {"a product not yet sent", "UPDATE product SET sync_status = 'pending_create'",
         "1 produto não sincronizado"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RegisterScreen s;
        s.database.service().setActiveAccountEmail(QStringLiteral("antiga@loja.com"));
        SqliteCatalogRepository catalog(s.database.service());
        catalog.saveProduct(Product(sampleProductFields()));
        // Runs after saveProduct() because the UPDATE has no WHERE clause and changes whatever
        // products exist; before the save it would touch none.
        if (row.pendingWork)
            s.database.service().database().exec(row.pendingWork);

        s.fill(QStringLiteral("Dona Maria"), QStringLiteral("(91) 99999-9999"), s.account.email,
               s.account.password, s.account.password);
        s.submit();

        const auto *banner =
            s.dialog.findChild<ErrorBanner *>(QStringLiteral("register_error_banner"));
        if (row.refusal) {
            EXPECT_NE(s.dialog.result(), QDialog::Accepted);
            EXPECT_EQ(s.auth.user(), std::nullopt);
            EXPECT_TRUE(banner->message().contains(QString::fromUtf8(row.refusal)))
                << banner->message().toStdString();
            EXPECT_TRUE(s.backend.requests().empty()) << "nothing asked of the backend";
            EXPECT_EQ(catalog.searchByCategory().size(), 1) << "the earlier shop keeps its data";
            EXPECT_EQ(s.accounts.getLocalAccountByEmail(s.account.email), std::nullopt)
                << "no copy of the new account is left to sign in with";
            EXPECT_NE(s.auth.connectionStatus(), ConnectionStatus::online);
        } else {
            EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(s.auth.user().has_value());
            EXPECT_TRUE(catalog.searchByCategory().isEmpty());
            EXPECT_EQ(s.database.service().getActiveAccountEmail(), s.account.email);
        }
    }
}

TEST(RegisterDialogTest, TheTermsAddressShowsWhenNoBrowserOpensIt)
{
    RegisterScreen s;
    s.dialog.openTermsOfUse();
    const auto *label = s.dialog.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Termos de Uso: https://")));
}

TEST(RegisterDialogTest, ATermsAddressThatIsNoWebPageIsShownNotOpened)
{
    qputenv("PELLACORDA_TERMS_URL", "file:///usr/bin/xterm");
    fixtures::SignInFixture signIn;
    ProviderTree tree;
    tree.addValue(signIn.auth);
    RegisterDialog dialog(tree, nullptr); // the system's own opener
    dialog.show();
    dialog.openTermsOfUse();
    // Cleared ahead of the assertions, since a failing ASSERT returns at once and would leave the
    // variable set for later tests.
    qunsetenv("PELLACORDA_TERMS_URL");
    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Termos de Uso: file:///usr/bin/xterm"));
}

TEST(RegisterDialogTest, ShowingItEndsWithTheAnswerWhenItIsClosed)
{
    fixtures::SignInFixture signIn;
    ProviderTree tree;
    tree.addValue(signIn.auth);
    QWidget window;
    window.show();
    // The task runs as far as it can inside this call, so the dialog already exists as a child of
    // the window before anything is awaited.
    QCoro::Task<bool> shown = RegisterDialog::show(tree, &window);
    auto *dialog = window.findChild<RegisterDialog *>();
    ASSERT_NE(dialog, nullptr);
    // Closing comes before awaiting: the task ends with the dialog's answer, and nothing else here
    // would close it.
    dialog->reject();
    EXPECT_FALSE(fixtures::awaitTask(std::move(shown)));
    // Gives the event loop a turn, so that a deferred deletion can happen before the search.
    QTest::qWait(10);
    EXPECT_EQ(window.findChild<RegisterDialog *>(), nullptr) << "the closed dialog goes";
}

} // namespace
} // namespace pellacorda
