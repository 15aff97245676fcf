/*
 * Runs the salesperson card, list and form as a user would, by typing and clicking, against the
 * sync provider and a fake cloud. A form checks its fields first, then asks the provider to send
 * the request; the reply either closes the form and fills the list or leaves an error in the form.
 * The fixture owns the provider, the issuer state and the cloud, and passes pointers to them into
 * each screen. Replies arrive through the event loop, so tests wait for a visible change before
 * checking the outcome.
 */
#include "features/sync/ui/salesperson_management_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/sync/ui/operator_settings_section.h"
#include "support/fake_branch_cloud.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace pellacorda {
namespace {

using fixtures::FakeResponse;
using namespace std::chrono_literals;

// The salesperson screens over the real sync and issuer states and the fake cloud.
struct ScreensFixture : fixtures::SyncFixture
{
    // Starts each test in the light theme, whatever theme the application had before.
    ScreensFixture() { ApplicationTheme::apply(AppTheme::lightTheme()); }

    // The screens receive bare pointers to fixture members, so the fixture has to be declared
    // before them and outlive them.
    SalespersonServices services() { return {&provider(), &issuerState}; }

    // Finds a widget by object name and reports a missing one by that name. It uses EXPECT because
    // the fatal ASSERT macros only work in functions returning void; a missing widget therefore
    // still yields null.
    template <typename T> T *child(QWidget &parent, const QString &name)
    {
        T *found = parent.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // Types into the fields key by key, as a user would. The text is added to what a field already
    // holds, so this suits a new form and not one opened for editing. An empty password leaves its
    // field untouched.
    void fill(SalespersonFormDialog &form, const QString &password)
    {
        QTest::keyClicks(child<QLineEdit>(form, "salesperson_name_input"), "Bia Souza");
        QTest::keyClicks(child<QLineEdit>(form, "salesperson_cpf_input"), "12345678901");
        QTest::keyClicks(child<QLineEdit>(form, "salesperson_phone_input"), "11988887777");
        QTest::keyClicks(child<QLineEdit>(form, "salesperson_email_input"), "bia@loja.com");
        QTest::keyClicks(child<QLineEdit>(form, "salesperson_password_input"), password);
    }

    void shoot(QWidget &widget, const QString &name)
    {
        widget.show();
        for (const bool dark : {false, true}) {
            ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
            EXPECT_TRUE(fixtures::saveScreenshot(
                widget, QStringLiteral("%1-%2.png").arg(name, dark ? "dark" : "light")));
        }
        // Later checks and tests expect the light theme, and the setting is shared by the
        // application.
        ApplicationTheme::apply(AppTheme::lightTheme());
    }

    fixtures::FakeBranchCloud branchCloud{backend, cloud};
    IssuerProvider issuerState{operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), issuers};
};

TEST(SalespersonScreens, CardShowsOnlyToAnAdministrator)
{
    ScreensFixture fixture;
    OperatorSettingsSection card(&fixture.operatorSession.session, fixture.services());
    card.setFixedWidth(1100);
    card.show();
    card.adjustSize();
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(fixture.child<QLabel>(card, "salesperson_settings_title")->text(),
              QStringLiteral("Vendedores da Filial (Filial Atual)"));
    fixture.shoot(card, QStringLiteral("salesperson-card"));
    fixture.operatorSession.bindSalesperson();
    // The card was already on screen, so this shows that it follows the change of operator without
    // being rebuilt.
    EXPECT_FALSE(card.isVisible());

    // Without an operator session the card stays hidden.
    OperatorSettingsSection unbound(nullptr, fixture.services());
    EXPECT_TRUE(unbound.isHidden());
}

TEST(SalespersonScreens, ListIsEmptyOrATableAndFitsTheScreen)
{
    ScreensFixture fixture;
    // A screen of 600 gives 390, which is 65 percent. The same share of 1080 would be 702, but 520
    // is expected, so tall screens do not get a proportional height.
    EXPECT_EQ(SalespersonListDialog::dialogHeightFor(600), 390);
    EXPECT_EQ(SalespersonListDialog::dialogHeightFor(1080), 520);

    SalespersonListDialog list(fixture.services());
    // The stack is looked up once and kept, since the list switches pages inside it instead of
    // replacing it.
    auto *content = list.findChild<QStackedWidget *>();
    EXPECT_EQ(content->currentWidget()->objectName(), QStringLiteral("salespersons_empty_text"));
    fixture.shoot(list, QStringLiteral("salesperson-list-empty"));

    fixture.signIn();
    fixture.branchCloud.salespersons.push_back({{"id", "sp-1"},
                                                {"name", "Bia Souza"},
                                                {"cpf", "12345678901"},
                                                {"phone_number", "11988887777"},
                                                {"email", "bia@loja.com"},
                                                {"branch_owner", "branch-7"}});
    // Only the provider is asked to fetch; the open list must pick up the new row by itself.
    fixtures::awaitTask(fixture.provider().fetchBranchSalespersons());
    EXPECT_EQ(content->currentWidget()->objectName(), QStringLiteral("salespersons_table"));
    // Widget names in a row end with the salesperson's id, which lets a test address one row.
    EXPECT_TRUE(list.findChild<QLabel *>("salesperson_row_sp-1"));
    auto *table = list.findChild<QTableWidget *>("salespersons_table");
    // The cloud holds bare digits and the table adds the punctuation: 12345678901 becomes
    // 123.456.789-01, and the phone in the next column is treated likewise.
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("123.456.789-01"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("(11) 98888-7777"));
    EXPECT_TRUE(list.findChild<QWidget *>("edit_salesperson_sp-1"));
    fixture.shoot(list, QStringLiteral("salesperson-list"));
}

TEST(SalespersonScreens, FormChecksItsFieldsBeforeAskingTheSync)
{
    ScreensFixture fixture;
    SalespersonFormDialog creating(fixture.services(), std::nullopt);
    creating.show();
    // Every other field is filled, so the password is the one left to complain about.
    fixture.fill(creating, QString());
    QTest::mouseClick(fixture.child<QPushButton>(creating, "salesperson_save_button"),
                      Qt::LeftButton);
    EXPECT_TRUE(fixture.provider().salespersons().isEmpty());
    // Collects the password messages the user can actually see; hidden labels are skipped because
    // a form may hold them before they apply.
    const auto visibleErrors = [&creating] {
        QStringList texts;
        for (QLabel *label : creating.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().startsWith(QStringLiteral("A senha")))
                texts.append(label->text());
        }
        return texts;
    };
    // Comparing the whole list also proves that the message appears exactly once.
    EXPECT_EQ(visibleErrors(), QStringList{"A senha deve ter pelo menos 3 caracteres."});
    fixture.shoot(creating, QStringLiteral("salesperson-form-create"));

    const SalespersonAccount bia{.id = "sp-1",
                                 .name = "Bia",
                                 .cpf = "12345678901",
                                 .phone = "11988887777",
                                 .email = "bia@loja.com"};
    SalespersonFormDialog editing(fixture.services(), bia);
    editing.show();
    EXPECT_EQ(fixture.child<QLineEdit>(editing, "salesperson_cpf_input")->text(),
              QStringLiteral("123.456.789-01"));
    // Two characters are one short of the minimum of 3, so an edit applies the same rule once
    // something is typed. The form staying open is the sign that the save was refused.
    QTest::keyClicks(fixture.child<QLineEdit>(editing, "salesperson_password_input"), "ab");
    QTest::mouseClick(fixture.child<QPushButton>(editing, "salesperson_save_button"),
                      Qt::LeftButton);
    EXPECT_TRUE(editing.isVisible());
    fixture.shoot(editing, QStringLiteral("salesperson-form-edit"));
}

TEST(SalespersonScreens, EditWithoutPasswordSendsNone)
{
    ScreensFixture fixture;
    fixture.signIn();
    // The record carries the id being edited, so the fake cloud has something to update.
    fixture.branchCloud.salespersons.push_back(
        {{"id", "sp-1"}, {"email", "bia@loja.com"}, {"branch_owner", "branch-7"}});
    const SalespersonAccount bia{.id = "sp-1",
                                 .name = "Bia",
                                 .cpf = "12345678901",
                                 .phone = "11988887777",
                                 .email = "bia@loja.com"};
    auto *editing = new SalespersonFormDialog(fixture.services(), bia);
    // The form may be deleted when it closes, so it lives on the heap and is watched through a
    // QPointer, which turns null on deletion.
    QPointer<SalespersonFormDialog> alive(editing);
    editing->show();
    QTest::mouseClick(fixture.child<QPushButton>(*editing, "salesperson_save_button"),
                      Qt::LeftButton);
    // The null test comes first, so visibility is not asked of a deleted form. Either outcome
    // counts as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 5000));
    const auto sent = fixture.backend.requestsTo("/api/v1/salespersons/sp-1/");
    ASSERT_EQ(sent.size(), 1u);
    // The key must be absent, not blank: an untouched password field means that no password is
    // sent at all.
    EXPECT_FALSE(sent[0].json().contains("password"));
    // Deleting null does nothing, so this works whether or not the form has already gone.
    delete alive.data();
}

TEST(SalespersonScreens, SavingCannotBeClosedAndItsRowShowsInTheList)
{
    ScreensFixture fixture;
    fixture.signIn();
    FakeResponse late = FakeResponse::json(
        201, {{"id", "sp-new"}, {"name", "Bia Souza"}, {"email", "bia@loja.com"}});
    // The delay keeps the save in progress while the test tries to close the form.
    late.delay = 600ms;
    fixture.backend.on("POST", "/api/v1/salespersons/", late);

    SalespersonListDialog list(fixture.services());
    list.show();
    // The list is the form's parent, but the form is declared later and so is destroyed first,
    // which takes it off the parent's children before the list deletes them.
    SalespersonFormDialog form(fixture.services(), std::nullopt, &list);
    form.show();
    // No active issuer: the form names the session's branch and sends it.
    EXPECT_TRUE(fixture.child<QLabel>(form, "salesperson_branch_box")->text().contains("branch-7"));
    fixture.fill(form, QStringLiteral("abc"));
    QTest::mouseClick(fixture.child<QPushButton>(form, "salesperson_save_button"), Qt::LeftButton);
    ASSERT_TRUE(form.isSaving());
    fixture.shoot(form, QStringLiteral("salesperson-form-saving"));
    // Both ways out are tried, the direct call and the Escape key, and neither may hide the form
    // during a save.
    form.reject();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }, 5000));
    // Accepted shows that the finished save closed the form, not a late effect of the earlier
    // attempts to cancel.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The id sp-new comes from the reply, and the test asks for no fetch, so the save itself must
    // have added the row.
    EXPECT_TRUE(list.findChild<QLabel *>("salesperson_row_sp-new"));
    EXPECT_EQ(fixture.backend.requestsTo("/api/v1/salespersons/")
                  .at(0)
                  .query.queryItemValue("branch_owner"),
              QStringLiteral("branch-7"));
}

TEST(SalespersonScreens, RefusalStaysInTheFormAndNoSyncIsTold)
{
    ScreensFixture fixture;
    fixture.signIn();
    // The reply carries an error code, which the form is expected to turn into the Portuguese
    // sentence checked below.
    fixture.backend.on("POST", "/api/v1/salespersons/",
                       FakeResponse::json(400, {{"email_error", "email_already_exists"}}));
    SalespersonFormDialog form(fixture.services(), std::nullopt);
    form.show();
    fixture.fill(form, QStringLiteral("abc"));
    QTest::mouseClick(fixture.child<QPushButton>(form, "salesperson_save_button"), Qt::LeftButton);
    QLabel *error = fixture.child<QLabel>(form, "salesperson_form_error");
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 5000));
    EXPECT_EQ(error->text(), QStringLiteral("Este e-mail já está cadastrado no Pellacorda."));
    // The saving state must end on a refusal too, since it is what keeps the form from being
    // closed.
    EXPECT_FALSE(form.isSaving());
    fixture.shoot(form, QStringLiteral("salesperson-form-refused"));

    // With no services there is nothing to send through, so the message is expected right after
    // the click, without waiting.
    SalespersonFormDialog alone({}, std::nullopt);
    alone.show();
    fixture.fill(alone, QStringLiteral("abc"));
    QTest::mouseClick(fixture.child<QPushButton>(alone, "salesperson_save_button"), Qt::LeftButton);
    EXPECT_EQ(fixture.child<QLabel>(alone, "salesperson_form_error")->text(),
              QStringLiteral("Serviço de sincronização indisponível."));
}

} // namespace
} // namespace pellacorda
