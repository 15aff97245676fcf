/*
 * Checks the widget that stands in while no issuer exists and the settings card that shows the
 * active one. Each test builds its own CompanyScreens, which puts session, sync provider, cloud
 * and issuer state into one ProviderTree, and the widgets are built from that tree. Issuers reach
 * the screens by being saved in the repository and then loaded into the state, or through a
 * refresh of the signed-in account. Widgets are looked up by object name and read as the user
 * would see them, so a hidden label counts as empty and a hidden button as absent.
 */
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/ui/company_required_gate.h"
#include "features/issuer/ui/issuer_form_dialog.h"
#include "features/issuer/ui/issuer_settings_section.h"
#include "support/fake_branch_cloud.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using Json = nlohmann::ordered_json;

// Leaves the tax regime, person type and country at their defaults, so a test that needs another
// value changes it on the returned copy. The document is stored as bare digits, which lets the
// tests see the card add the punctuation.
Issuer storedIssuer(const QString &id, const QString &syncStatus = IssuerSyncStatus::synced)
{
    Issuer issuer;
    issuer.id = id;
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.fancyName = QStringLiteral("Loja da Ana");
    issuer.document = QStringLiteral("11222333000181");
    issuer.stateRegistry = QStringLiteral("ISENTO");
    issuer.phoneNumber = QStringLiteral("(11) 98888-7777");
    issuer.email = QStringLiteral("ana@loja.com");
    issuer.syncStatus = syncStatus;
    issuer.address.street = QStringLiteral("Rua das Flores");
    issuer.address.streetNumber = QStringLiteral("100");
    issuer.address.district = QStringLiteral("Centro");
    issuer.address.city = QStringLiteral("São Paulo");
    issuer.address.state = QStringLiteral("SP");
    issuer.address.postalCode = QStringLiteral("01001000");
    return issuer;
}

// The company screens over a real database, the real issuer state and sync, and the fake
// backend with the account's branch routes.
struct CompanyScreens : fixtures::SyncFixture
{
    // The theme is applied before a test can build a widget. The tree must be filled here too,
    // because gate() and card() hand it to widgets straight away.
    CompanyScreens()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        tree.addValue(operatorSession.session);
        tree.addValue(provider());
        tree.addValue(issuerCloud());
        tree.addValue(issuerState);
    }

    // Signs in to the backend, which lists `branches` for the account.
    void signInWith(Json branches)
    {
        // The list has to be in place before signIn(), and the requests are cleared after it, so
        // that a later check on the request log sees only what the screens themselves asked for.
        cloud.branches = std::move(branches);
        signIn();
        backend.clearRequests();
    }

    // Saving replaces a row with the same id and keeps the others: storing branch-7 and later
    // branch-8 and branch-9 leaves three issuers. The load at the end is what brings the saved
    // rows into the state the card listens to.
    void store(const QList<Issuer> &issuers)
    {
        for (const Issuer &issuer : issuers)
            this->issuers.saveIssuer(issuer);
        awaitTask(issuerState.load());
    }

    // The caller owns the gate. Its logout callback captures this fixture, so the gate must be
    // destroyed before the fixture, as happens when it is declared after it.
    std::unique_ptr<CompanyRequiredGate> gate(bool salesperson)
    {
        auto gate = std::make_unique<CompanyRequiredGate>(
            tree, CompanyGateOptions{.isSalesperson = salesperson,
                                     .userEmail = QStringLiteral("ana@loja.com"),
                                     .onLogout = [this] { ++logouts; }});
        gate->resize(1366, 768);
        gate->show();
        return gate;
    }

    // Builds the card on first use and returns the same widget from then on, so later calls show
    // how a card already on screen reacts to new data.
    IssuerSettingsSection &card()
    {
        if (!m_card) {
            m_card = std::make_unique<IssuerSettingsSection>(tree);
            m_card->resize(1000, 420);
            m_card->show();
        }
        // Runs the event loop once so that updates queued by a state change reach the labels
        // before they are read.
        QTest::qWait(1);
        return *m_card;
    }

    // Gives an empty string both for a missing label and for a hidden one. Visibility is asked
    // relative to the card, so it does not depend on the card's own window being shown.
    QString text(const char *key)
    {
        const auto *label = card().findChild<QLabel *>(QLatin1String(key));
        return label && label->isVisibleTo(&card()) ? label->text() : QString();
    }

    // Null means missing or hidden, which is how the tests state that an action is not offered.
    // Queued events run first, since a state change may still be waiting to show or hide the
    // button.
    QPushButton *button(QWidget &widget, const char *key)
    {
        QCoreApplication::processEvents();
        auto *found = widget.findChild<QPushButton *>(QLatin1String(key));
        return found && found->isVisibleTo(&widget) ? found : nullptr;
    }

    fixtures::FakeBranchCloud branchCloud{backend, cloud};
    // Works on the same repository that store() writes to, so a load finds the rows saved there.
    IssuerProvider issuerState{operatorSession.session,
                               std::make_unique<fixtures::UnusedCompanyLookup>(), issuers};
    ProviderTree tree;
    int logouts = 0;

private:
    // Declared last and therefore destroyed first, while the tree and the issuer state it was
    // built from still exist.
    std::unique_ptr<IssuerSettingsSection> m_card;
};

// With no session there is no account to ask, so the form is the first view, without a checking
// view before it.
TEST(CompanyRequiredGateTest, AnAdministratorWithoutSessionGetsTheFormAtOnce)
{
    CompanyScreens s;
    auto gate = s.gate(false);
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::companyForm);
    // Gives the refresh time to run. It still counts as attempted without a session, and it must
    // neither change the view nor send a request.
    QTest::qWait(10);
    EXPECT_TRUE(gate->refreshAttempted());
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::companyForm);
    EXPECT_TRUE(s.backend.requests().empty());
}

TEST(CompanyRequiredGateTest, TheAccountsBranchesArriveAfterTheCheckingView)
{
    CompanyScreens s;
    s.signInWith(Json::array());
    // The backend's list is empty, so the branch can only come from this answer. It is set before
    // the gate exists because the gate is already checking when it is first looked at.
    s.branches.answer = QList<Issuer>{storedIssuer(QStringLiteral("branch-7"))};
    auto gate = s.gate(false);
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::checking);
    EXPECT_NE(gate->findChild<QWidget *>(QStringLiteral("company_gate_checking")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.issuerState.activeIssuer().has_value(); }));
    EXPECT_EQ(s.issuerState.activeIssuer()->id, QStringLiteral("branch-7"));
}

TEST(CompanyRequiredGateTest, ASalespersonWaitsOnTheCardAndTheRetryReadsTheLocalIssuersOnly)
{
    CompanyScreens s;
    s.signInWith(Json::array());
    // The role is bound before the gate is built, so its first check already runs for a
    // salesperson.
    s.operatorSession.bindSalesperson();
    auto gate = s.gate(true);
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::checking);
    // The card replaces the checking view only once the refresh has been attempted, so the view is
    // compared after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->refreshAttempted(); }));
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::salesperson);
    EXPECT_EQ(gate->findChild<QLabel *>(QStringLiteral("company_gate_salesperson_title"))->text(),
              QStringLiteral("Nenhuma filial vinculada à sua conta"));
    EXPECT_TRUE(fixtures::saveScreenshot(*gate, QStringLiteral("company_gate_salesperson.png")));

    // An administrator linked the account meanwhile: the retry finds the branch stored here.
    s.issuers.saveIssuer(storedIssuer(QStringLiteral("branch-7")));
    QTest::mouseClick(s.button(*gate, "company_gate_retry_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.issuerState.activeIssuer().has_value(); }));
    EXPECT_TRUE(s.backend.requests().empty());
    // Finding the issuer changes the state, not the gate's own view.
    EXPECT_EQ(gate->currentView(), CompanyRequiredGate::View::salesperson);

    QTest::mouseClick(s.button(*gate, "company_gate_logout_button"), Qt::LeftButton);
    EXPECT_EQ(s.logouts, 1);
}

TEST(IssuerSettingsSectionTest, TheBodyFollowsTheIssuer)
{
    CompanyScreens s;
    EXPECT_EQ(s.text("issuer_settings_empty"),
              QStringLiteral("Nenhum emitente configurado. Cadastre os dados da sua empresa para "
                             "emissão nos cupons e integração com a nuvem."));

    // From here on an issuer is active, and the card built by the first check has to swap its
    // empty text for the details.
    s.store({storedIssuer(QStringLiteral("branch-7"))});
    EXPECT_EQ(s.text("issuer_settings_name"), QStringLiteral("Loja da Ana Ltda"));
    EXPECT_EQ(s.text("issuer_settings_fancy_name"), QStringLiteral("Loja da Ana"));
    EXPECT_EQ(s.text("issuer_settings_document"), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(s.text("issuer_settings_state_registry"), QStringLiteral("ISENTO"));
    EXPECT_TRUE(s.text("issuer_settings_address").startsWith(QStringLiteral("Endereço: Rua")));
    EXPECT_EQ(s.text("issuer_sync_badge"), QStringLiteral("Sincronizado com a Nuvem"));
    EXPECT_EQ(s.button(s.card(), "issuer_push_button"), nullptr);
    EXPECT_TRUE(fixtures::saveScreenshot(s.card(), QStringLiteral("issuer_card_synced.png")));

    // Codes 1 to 4 have their own labels, with 1 as the plain one. The values on either side, 0
    // and 5, fall back to the label of 1.
    const struct
    {
        int crt;
        QString label;
    } regimes[] = {{0, QStringLiteral("Simples Nacional")},
                   {1, QStringLiteral("Simples Nacional")},
                   {2, QStringLiteral("Simples Nacional - excesso de sublimite")},
                   {3, QStringLiteral("Regime Normal")},
                   {4, QStringLiteral("MEI - Microempreendedor Individual")},
                   {5, QStringLiteral("Simples Nacional")}};
    for (const auto &row : regimes) {
        // The same id each time replaces the row, so the issuer on the card stays the same and
        // only its regime changes.
        Issuer issuer = storedIssuer(QStringLiteral("branch-7"));
        issuer.crt = row.crt;
        s.store({issuer});
        EXPECT_EQ(s.text("issuer_settings_regime"), row.label) << row.crt;
    }

    // An individual shows the CPF and leaves out what it does not have.
    Issuer person = storedIssuer(QStringLiteral("branch-7"));
    person.personType = IssuerPersonType::pf;
    person.document = QStringLiteral("12345678901");
    person.fancyName.reset();
    person.stateRegistry.reset();
    s.store({person});
    EXPECT_EQ(s.text("issuer_settings_document"), QStringLiteral("123.456.789-01"));
    EXPECT_EQ(s.text("issuer_settings_fancy_name"), QString());
    EXPECT_EQ(s.text("issuer_settings_state_registry"), QString());
}

TEST(IssuerSettingsSectionTest, TheButtonsFollowTheBranchesAndTheKindOfIssuer)
{
    CompanyScreens s;
    EXPECT_EQ(s.button(s.card(), "issuer_certificate_button"), nullptr) << "no issuer";
    EXPECT_EQ(s.button(s.card(), "issuer_edit_button")->text(), QStringLiteral("Cadastrar"));
    s.store({storedIssuer(QStringLiteral("branch-7"))});
    EXPECT_EQ(s.button(s.card(), "issuer_branch_button")->text(),
              QStringLiteral("Selecionar Filial"));
    EXPECT_NE(s.button(s.card(), "issuer_certificate_button"), nullptr);

    // "Editar Dados" opens the form on the active issuer.
    QPushButton *edit = s.button(s.card(), "issuer_edit_button");
    EXPECT_EQ(edit->text(), QStringLiteral("Editar Dados"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // Filled by the polling lambda below, because the dialog opens some time after the click. It
    // is searched for from the window, not only under the card.
    IssuerFormDialog *form = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        form = s.card().window()->findChild<IssuerFormDialog *>();
        return form && form->isVisible();
    }));
    EXPECT_EQ(form->form()->options().issuer, s.issuerState.activeIssuer());
    EXPECT_FALSE(form->form()->options().isOnboarding || form->form()->options().isMandatory ||
                 form->form()->options().isEmbedded);
    // Closes the dialog so that it does not stay open over the card for the remaining steps.
    form->reject();

    // These two join branch-7 from above, which gives the count of 3 on the button.
    s.store({storedIssuer(QStringLiteral("branch-8")), storedIssuer(QStringLiteral("branch-9"))});
    EXPECT_EQ(s.button(s.card(), "issuer_branch_button")->text(),
              QStringLiteral("Trocar Filial (3)"));

    Issuer individual = storedIssuer(QStringLiteral("branch-7"));
    individual.personType = IssuerPersonType::pf;
    Issuer foreign = storedIssuer(QStringLiteral("branch-7"));
    foreign.countryCode = QStringLiteral("US");
    for (const Issuer &issuer : {individual, foreign}) {
        s.store({issuer});
        // branch-8 and branch-9 are still stored, so the changed issuer is made the active one
        // explicitly. store() has loaded before that choice, hence the second load.
        s.issuers.setActiveBranch(issuer.id);
        awaitTask(s.issuerState.load());
        EXPECT_EQ(s.button(s.card(), "issuer_certificate_button"), nullptr)
            << issuer.countryCode.toStdString();
    }
}

TEST(IssuerSettingsSectionTest, ALocalIssuerIsPushedToTheSiteWithASession)
{
    CompanyScreens s;
    s.store({storedIssuer(QStringLiteral("branch-7"), IssuerSyncStatus::pendingUpdate)});
    EXPECT_EQ(s.text("issuer_sync_badge"), QStringLiteral("Emitente Local"));
    EXPECT_EQ(s.button(s.card(), "issuer_push_button"), nullptr) << "no session";

    // The card is already on screen from the checks above, so the button has to appear on it when
    // the session arrives.
    s.signInWith(Json::array());
    QPushButton *push = s.button(s.card(), "issuer_push_button");
    ASSERT_NE(push, nullptr);
    EXPECT_TRUE(fixtures::saveScreenshot(s.card(), QStringLiteral("issuer_card_local.png")));
    QTest::mouseClick(push, Qt::LeftButton);
    // The push ends with a message in the window, so its appearance marks the moment when the
    // status and the badge can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto *label =
            s.card().window()->findChild<QLabel *>(QStringLiteral("snack_bar_text"));
        return label && label->isVisible();
    }));
    EXPECT_EQ(s.card().window()->findChild<QLabel *>(QStringLiteral("snack_bar_text"))->text(),
              QStringLiteral("Emitente enviado para o Pellacorda Web com sucesso!"));
    EXPECT_EQ(s.issuerState.activeIssuer()->syncStatus, IssuerSyncStatus::synced);
    EXPECT_EQ(s.text("issuer_sync_badge"), QStringLiteral("Sincronizado com a Nuvem"));
    EXPECT_TRUE(s.settled());
}

// Pictures of the gate and the card as a user sees them, in both themes and both window sizes.
TEST(CompanyScreensPictures, GateAndCardInBothThemesAndSizes)
{
    const struct
    {
        const char *name;
        ThemeData theme;
    } themes[] = {{"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}};
    for (const auto &theme : themes) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(QLatin1String(theme.name)).arg(size.width());
            CompanyScreens s;
            // Must follow the fixture, whose constructor applies the light theme and would
            // otherwise undo the dark one.
            ApplicationTheme::apply(theme.theme);
            s.store({storedIssuer(QStringLiteral("branch-7"), IssuerSyncStatus::pendingUpdate)});
            s.signInWith(Json::array());
            for (const bool salesperson : {false, true}) {
                if (salesperson)
                    s.operatorSession.bindSalesperson();
                // The gate is pictured without an issuer, so the row stored above is removed
                // before each turn.
                awaitTask(s.issuerState.clearLocalIssuers());
                auto gate = s.gate(salesperson);
                gate->resize(size);
                // Without this wait the picture could show the checking view instead of the form
                // or the card.
                ASSERT_TRUE(QTest::qWaitFor([&] { return gate->refreshAttempted(); }));
                EXPECT_TRUE(fixtures::saveScreenshot(
                    *gate, (salesperson ? QStringLiteral("company_gate_salesperson")
                                        : QStringLiteral("company_gate_form")) +
                               suffix));
            }
            // The loop ended as a salesperson; the card is pictured for an administrator.
            s.operatorSession.bindAdministrator();
            s.store({storedIssuer(QStringLiteral("branch-7"), IssuerSyncStatus::pendingUpdate),
                     storedIssuer(QStringLiteral("branch-8"))});
            // Two branches are stored, and this one is pending, so the picture shows a local
            // issuer next to the button for changing branches.
            s.issuers.setActiveBranch(QStringLiteral("branch-7"));
            awaitTask(s.issuerState.load());
            QWidget page;
            page.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            // The page owns the section and is declared after the fixture, so both are gone before
            // the tree.
            layout->addWidget(new IssuerSettingsSection(s.tree, &page));
            layout->addStretch(1);
            // The settings tab's width beside the collapsed sidebar.
            page.resize(size.width() - 80, size.height() - 64);
            page.show();
            EXPECT_TRUE(fixtures::saveScreenshot(page, QStringLiteral("issuer_card") + suffix));
        }
    }
    // The theme applies to the whole application, so the light one is put back for the tests that
    // run afterwards.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda
