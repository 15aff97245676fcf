/*
 * These tests operate the login page as a person would and check the account state, the backend
 * requests and the messages shown. The screen fixture puts the services into a provider tree and
 * creates the page on first use, so data prepared before that is in place when the page is built.
 * A click is followed by a wait until the sign-in flow has ended, and only then are the results
 * read. The remembered account test builds its own provider, tree and page to imitate a restart.
 */
#include "core/config/preferences_store.h"
#include "core/localization/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/error_banner.h"
#include "features/auth/ui/login_page.h"
#include "support/await_task.h"
#include "support/scoped_backend_address.h"
#include "support/screenshots.h"
#include "support/sign_in_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// A login page over the account flows, in Portuguese, as the gate shows it.
struct LoginScreen : fixtures::SignInFixture
{
    // The page receives this tree when it is built, so the values go in first. The locale is fixed
    // because the tests compare Portuguese texts.
    LoginScreen()
    {
        tree.addValue(database.service());
        tree.addValue(auth);
        tree.addValue(locale);
        locale.setLocale(QLocale(QStringLiteral("pt")));
    }

    LoginPage &page()
    {
        // Created once and then reused, so repeated lookups within a test see the same widgets and
        // typed text.
        if (!m_page) {
            m_page = std::make_unique<LoginPage>(tree);
            m_page->resize(1280, 800);
            m_page->show();
        }
        return *m_page;
    }

    template <class T> T *find(const char *name)
    {
        auto *widget = page().findChild<T *>(QLatin1String(name));
        // Records a failure naming the missing widget but still returns null, so the test goes on
        // to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString snackBar()
    {
        // No snack bar gives an empty string, the same as one without text.
        const auto *label = page().findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label ? label->text() : QString();
    }

    void type(const char *field, const QString &text) { find<QLineEdit>(field)->setText(text); }

    // Clicks and waits for the flow the click started.
    void clickAndSettle(const char *button)
    {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        // At most 200 rounds of 10 ms, about two seconds. A flow that never started, as with
        // missing fields, skips the loop at once.
        for (int round = 0; round < 200 && auth.isLoading(); ++round)
            QTest::qWait(10);
        // One more turn of the event loop lets the page show the outcome.
        QTest::qWait(10);
    }

    fixtures::ScopedBackendAddress backendAddress{backend.baseAddress().toUtf8()};
    PreferencesStore preferences{folder.filePath(QStringLiteral("preferences.ini"))};
    LocaleProvider locale{preferences};
    ProviderTree tree;
    // Declared last and so destroyed first, while the tree, the locale and the preferences it was
    // built over still exist.
    std::unique_ptr<LoginPage> m_page;
};

TEST(LoginPageTest, MissingFieldsWarnAndSendNothing)
{
    struct Row
    {
        const char *name;
        QString email;
        QString password;
    };
    // The last row shows that an e-mail made of spaces counts as missing even when a password is
    // given.
    const Row rows[] = {
        {"both empty", {}, {}},
        {"no password", QStringLiteral("ana@loja.com"), {}},
        {"a blank e-mail", QStringLiteral("   "), QStringLiteral("segredo1")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new screen for each row, so the request list starts empty and a message from an
        // earlier row cannot satisfy the check.
        LoginScreen s;
        s.type("email_field", row.email);
        s.type("password_field", row.password);
        s.clickAndSettle("login_button");
        EXPECT_EQ(s.snackBar(), QStringLiteral("Preencha o email e a senha para continuar."));
        EXPECT_TRUE(s.backend.requests().empty());
        EXPECT_EQ(s.auth.user(), std::nullopt);
    }
}

TEST(LoginPageTest, SignsInThroughTheBackendWithTheEmailTrimmedAndThePasswordAsTyped)
{
    LoginScreen s;
    EXPECT_EQ(s.find<QPushButton>("login_button")->text(), QStringLiteral("Entrar no Sistema"));
    ApplicationTheme::apply(AppTheme::lightTheme());
    EXPECT_TRUE(fixtures::saveScreenshot(s.page(), QStringLiteral("login-form-light.png")));
    ApplicationTheme::apply(AppTheme::darkTheme());
    EXPECT_TRUE(fixtures::saveScreenshot(s.page(), QStringLiteral("login-form-dark.png")));
    ApplicationTheme::apply(AppTheme::lightTheme());
    // Two spaces before and one after: the sign-in succeeds only if the page trims them.
    s.type("email_field", QStringLiteral("  ") + s.account.email + QStringLiteral(" "));
    s.type("password_field", s.account.password);
    s.clickAndSettle("login_button");
    ASSERT_TRUE(s.auth.user().has_value());
    EXPECT_EQ(s.auth.user()->userId, s.account.userId);
    // The local copy now signs the account in without the backend.
    EXPECT_EQ(fixtures::awaitTask(s.accounts.login(s.account.email, s.account.password)).userId,
              s.account.userId);
}

TEST(LoginPageTest, ARefusalShowsTheSameTranslatedMessageInTheBannerAndTheSnackBar)
{
    LoginScreen s;
    s.type("email_field", s.account.email);
    s.type("password_field", QStringLiteral("errada"));
    s.clickAndSettle("login_button");
    EXPECT_EQ(s.auth.user(), std::nullopt);
    const QString banner = s.find<ErrorBanner>("error_banner")->message();
    // Checked first, because two empty texts would also be equal.
    EXPECT_FALSE(banner.isEmpty());
    EXPECT_EQ(banner, s.snackBar());
}

TEST(LoginPageTest, TheRememberedAccountCardAndAnotherAccount)
{
    LoginScreen s;
    s.storeLocalAccount(QStringLiteral("ana@loja.com"), QStringLiteral("segredo1"));
    // The first provider signs in with remembering switched on, which leaves a record for the next
    // one to find.
    ASSERT_TRUE(awaitTask(s.auth.login(QStringLiteral("ana@loja.com"), QStringLiteral("segredo1"),
                                       std::nullopt, {}, true)));
    // A second provider over the same store knows only what was saved, as after a restart. It must
    // load the record before the page is built.
    AuthProvider restarted(s.store, s.remote, s.accounts);
    awaitTask(restarted.initializeRememberedAccess());
    // The fixture's tree holds the first provider, so the restarted one needs a tree of its own.
    ProviderTree tree;
    tree.addValue(restarted);
    ApplicationTheme::apply(AppTheme::lightTheme());
    LoginPage page(tree);
    page.resize(1280, 800);
    page.show();
    EXPECT_TRUE(fixtures::saveScreenshot(page, QStringLiteral("login-remembered.png")));

    const auto text = [&page](const char *name) {
        return page.findChild<QLabel *>(QLatin1String(name))->text();
    };
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("remembered_account_card"))->isVisible());
    EXPECT_EQ(text("remembered_account_initials"), QStringLiteral("AS"));
    EXPECT_EQ(text("remembered_account_name"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(text("remembered_account_email"), QStringLiteral("ana@loja.com"));
    EXPECT_EQ(text("remembered_account_title"), QStringLiteral("Bem-vindo de volta!"));

    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("use_another_account_button")),
                      Qt::LeftButton);
    // Gives the page a moment to swap the card for the form.
    QTest::qWait(10);
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("remembered_account_card"))->isVisible());
    // Choosing another account keeps the e-mail as a suggestion but never fills in the password.
    EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("email_field"))->text(),
              QStringLiteral("ana@loja.com"));
    EXPECT_TRUE(page.findChild<QLineEdit *>(QStringLiteral("password_field"))->text().isEmpty());
    EXPECT_TRUE(
        page.findChild<QCheckBox *>(QStringLiteral("remember_company_access"))->isChecked());
    // The saved record is deleted at once, although the checkbox for remembering stays ticked.
    EXPECT_FALSE(QFile::exists(s.folder.filePath(QStringLiteral("remembered_access.dat"))));
}

// A person who types at once types into the e-mail field, and a long refusal is read in full, on
// a large and on a small screen.
TEST(LoginPageTest, StartsInTheEmailFieldAndShowsAWholeRefusal)
{
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        LoginScreen s;
        // Another account's product not yet sent keeps its data on this computer.
        s.database.database().exec(R"sql(
            INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                                 created_date, sync_status)
            VALUES ('p1', 'p1', 'Arroz', '', 5.0, '2024-01-01T08:00:00.000', 'pending_create');
            INSERT INTO sellable (id, name) VALUES ('p1', 'Arroz');
        )sql");
        // The unsent product belongs to a different account than the one signing in below, which
        // is what makes the page refuse.
        s.database.service().setActiveAccountEmail(QStringLiteral("outra@loja.com"));
        ApplicationTheme::apply(AppTheme::lightTheme());
        LoginPage &page = s.page();
        page.resize(size);
        QTest::qWait(20);
        // This asks the page for its own focus child, so the window need not be active.
        EXPECT_EQ(page.focusWidget(), s.find<QLineEdit>("email_field"));

        s.type("email_field", s.account.email);
        s.type("password_field", s.account.password);
        s.clickAndSettle("login_button");
        QTest::qWait(400); // the banner's opening
        const ErrorBanner *banner = s.find<ErrorBanner>("error_banner");
        // The count in the message comes from the single product inserted above.
        ASSERT_TRUE(banner->message().contains(QStringLiteral("neste computador: 1 produto")))
            << banner->message().toStdString();
        const QLabel *text = banner->textLabel();
        // The label must be at least as high as its wrapped text needs at the current width,
        // otherwise the last lines would be cut off.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_TRUE(fixtures::saveScreenshot(
            page, QStringLiteral("login-refusal-%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST(LoginPageTest, InitialsOfANamesFirstAndLastWords)
{
    // No words give a question mark and one word gives one letter. In "  maria   da  silva " the
    // extra spaces are ignored and the middle word is skipped, leaving M and S.
    const std::pair<const char *, const char *> rows[] = {
        {"", "?"},
        {"   ", "?"},
        {"ana", "A"},
        {"  maria   da  silva ", "MS"},
    };
    for (const auto &[name, initials] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoginPage::initialsFor(QString::fromUtf8(name)), QString::fromUtf8(initials));
    }
}

} // namespace
} // namespace pellacorda
