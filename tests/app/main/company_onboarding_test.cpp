/*
 * Runs the started program from the login screen to the home in a single test. The fake backend,
 * its account and the scoped address are set up before startApplication, and the recording host
 * then hands over the root view. From there the test acts only through widgets found by object
 * name, and waits for each screen before it touches the next. The visible company forms are
 * counted twice, on the gate and over the home, to catch a second form opening by itself.
 */
#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/company_required_gate.h"
#include "features/issuer/ui/issuer_form_dialog.h"
#include "main/application_startup.h"
#include "main/auth_gate.h"
#include "main/branch_switch/branch_selector_badge.h"
#include "main/my_app.h"
#include "support/fake_branch_cloud.h"
#include "support/recording_engine_host.h"
#include "support/scoped_backend_address.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Every issuer form in the program's windows, and those of them shown as a dialog.
struct OpenForms
{
    int forms = 0;
    int dialogs = 0;
};

// Looks through all top-level windows and not just the main one, since a dialog is a window of its
// own. Hidden forms and dialogs are skipped, as a widget may exist without being shown.
OpenForms openForms()
{
    OpenForms open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (IssuerForm *form : top->findChildren<IssuerForm *>())
            open.forms += form->isVisible() ? 1 : 0;
        for (IssuerFormDialog *dialog : top->findChildren<IssuerFormDialog *>())
            open.dialogs += dialog->isVisible() ? 1 : 0;
        // findChildren returns descendants and never the widget it is called on, so a dialog that
        // is itself the top-level window needs this check.
        if (auto *dialog = qobject_cast<IssuerFormDialog *>(top); dialog && dialog->isVisible())
            ++open.dialogs;
    }
    return open;
}

// Replaces the field's whole text at once, without key events. A missing field fails with its key
// in the message, but the ASSERT leaves only this helper and the test goes on.
void type(QWidget &scope, const char *key, const QString &text)
{
    auto *field = scope.findChild<QLineEdit *>(QLatin1String(key));
    ASSERT_NE(field, nullptr) << key;
    field->setText(text);
}

void click(QWidget &scope, const char *key)
{
    auto *button = scope.findChild<QPushButton *>(QLatin1String(key));
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The whole program against the fake backend: a new account without any branch registers, enters
// its company on the gate's form, and the branch the backend creates for it is the one the home
// shows.
TEST(CompanyOnboardingTest, ARegistrationWithoutBranchEntersTheCompanyOnTheGateAndReachesTheHome)
{
    fixtures::FakeBackend backend;
    fixtures::FakeBackend::trustTestAuthority();
    fixtures::FakeCloud cloud(backend);
    // An empty list makes this an account without a branch, which is what brings up the company
    // form after the registration.
    cloud.branches = Json::array();
    fixtures::FakeBranchCloud branchCloud(backend, cloud);
    fixtures::ScopedBackendAddress address(backend.baseAddress().toUtf8());

    fixtures::RecordingEngineHost host;
    startApplication(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.rootView != nullptr; }));
    // The cast to a reference throws if the root view is anything other than MyApp, so the test
    // cannot go on with the wrong widget.
    auto &app = dynamic_cast<MyApp &>(*host.rootView);
    app.resize(1366, 768);
    app.show();
    AuthGate &gate = app.gate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.currentView() == AuthGate::View::login; }));

    click(*gate.currentWidget(), "open_register_button");
    QWidget *dialog = nullptr;
    // The dialog may be a child of the app or a window of its own, so each poll looks in both
    // places, and ends only when the dialog is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = app.findChild<QWidget *>(QStringLiteral("register_dialog"));
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!dialog && top->objectName() == QStringLiteral("register_dialog"))
                dialog = top;
        return dialog && dialog->isVisible();
    }));
    const fixtures::FakeAccount &account = cloud.account();
    type(*dialog, "register_name_input", account.name);
    type(*dialog, "register_phone_input", QStringLiteral("(11) 98888-7777"));
    type(*dialog, "register_email_input", account.email);
    type(*dialog, "register_password_input", account.password);
    type(*dialog, "register_confirm_password_input", account.password);
    click(*dialog, "register_submit_button");

    // The form counts only after the gate has tried to refresh the branches; before that, it would
    // not yet show that the backend has none.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *company = qobject_cast<CompanyRequiredGate *>(gate.currentWidget());
            return company && company->refreshAttempted() &&
                   company->currentView() == CompanyRequiredGate::View::companyForm;
        },
        10000));
    // Leaves time for a late second form or dialog to open; counting at once could miss it.
    QTest::qWait(50);
    const OpenForms shown = openForms();
    EXPECT_EQ(shown.forms, 1) << "the gate's form, and no other";
    EXPECT_EQ(shown.dialogs, 0);

    QWidget &form = *gate.currentWidget()->findChild<IssuerForm *>();
    // The email is already filled in from the registered account, which is why the test does not
    // type it below.
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("issuer_email_field"))->text(),
              account.email);
    type(form, "issuer_name_field", QStringLiteral("Loja da Maria Ltda"));
    type(form, "issuer_fancy_name_field", QStringLiteral("Loja da Maria"));
    type(form, "issuer_doc_field", QStringLiteral("11.222.333/0001-81"));
    type(form, "issuer_street_field", QStringLiteral("Rua das Flores"));
    type(form, "issuer_number_field", QStringLiteral("100"));
    type(form, "issuer_district_field", QStringLiteral("Centro"));
    type(form, "issuer_city_field", QStringLiteral("São Paulo"));
    type(form, "issuer_uf_field", QStringLiteral("SP"));
    click(form, "issuer_save_button");

    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.currentView() == AuthGate::View::home; }, 10000));
    auto *badge = gate.currentWidget()->findChild<BranchSelectorBadge *>();
    ASSERT_NE(badge, nullptr);
    // The badge shows the fancy name, "Loja da Maria", and not the legal name "Loja da Maria Ltda"
    // typed beside it.
    EXPECT_EQ(badge->text(), QStringLiteral("Filial: Loja da Maria"));
    const std::optional<Issuer> &active = app.providers().read<IssuerProvider>().activeIssuer();
    ASSERT_TRUE(active.has_value());
    // The id is the one the fake backend gave to the new branch, so the active company is the
    // backend's and not merely a local copy with the same name.
    EXPECT_EQ(active->id, branchCloud.createdBranchId);
    QTest::qWait(50);
    EXPECT_EQ(openForms().forms, 0) << "no company form over the home";
}

} // namespace
} // namespace pellacorda
