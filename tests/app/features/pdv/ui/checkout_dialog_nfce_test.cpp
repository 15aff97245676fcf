// The checkout dialog's NFC-e switch, over the real controller, the stores on a database file and
// the NFC-e service on the TLS fake backend.
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/auth/ui/administrator_authorization_dialog.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/nfce/ui/nfce_settings_dialog.h"
#include "features/pdv/ui/checkout_dialog.h"
#include "support/dialog_outcome.h"
#include "support/nfce_pdv_fixture.h"
#include "support/nfce_ready_issuer.h"
#include "support/screenshots.h"
#include "support/unused_company_lookup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace fixtures;

// 42.30 of a product the backend knows in an open till; the branch is ready for NFC-e and the
// cloud session is open.
class NfceCheckoutDialog : public NfcePdvFixture
{
public:
    // The theme applies to the whole application, so it is set again for each fixture.
    NfceCheckoutDialog()
    {
        ApplicationTheme::apply(AppTheme::lightTheme());
        screen.resize(1366, 768);
        screen.show();
    }

    // An open dialog ends its outcome in the event loop's next turn.
    ~NfceCheckoutDialog()
    {
        // `dialog` is a guarded pointer and is null once the dialog has been deleted. One still
        // open is rejected, and the settling lets its outcome finish while the fixture's members
        // still exist.
        if (dialog)
            dialog->reject();
        settle();
    }

    // The issuer is stored and loaded before the dialog is built, so a test changes `issuer`
    // before calling this. The user, cloud session and clock are read through callbacks and may
    // also change while the dialog is open.
    void open()
    {
        if (issuer)
            issuers.saveIssuer(*issuer);
        awaitTask(issuerState.load());
        outcome = startDialog(CheckoutDialog::show(
            {.pdv = nfcePdv,
             .operatorSession = operatorSession.session,
             .consent = consent,
             .signedInUser = [this] { return user; },
             .cloudSession = [this] { return cloudSession; },
             .issuers = &issuerState,
             // The settings without a session of their own: they only say so.
             .openNfceSettings =
                 [this](QWidget *parent) {
                     return NfceSettingsDialog::show(
                         {.issuers = &issuerState, .nfce = &nfce, .clock = [this] { return now; }},
                         parent);
                 },
             .clock = [this] { return now; }},
            &screen));
        // The dialog is created as a child of the screen, so that is where it is looked up.
        dialog = screen.findChild<CheckoutDialog *>();
        ASSERT_NE(dialog, nullptr);
    }

    // Any change of the cart's holder redraws the dialog, as one of the cloud session does.
    void redraw() { nfcePdv.updateQuantity(productId, 2); }
    QCheckBox *box()
    {
        return dialog->findChild<QCheckBox *>(QStringLiteral("nfce_emit_checkbox"));
    }
    QString hint()
    {
        return dialog->findChild<QLabel *>(QStringLiteral("nfce_eligibility_hint"))->text();
    }
    QWidget *section() { return dialog->findChild<QWidget *>(QStringLiteral("nfce_emit_section")); }
    // Confirms and waits for the dialog to close or to show why not.
    void confirm()
    {
        // A successful sale deletes the dialog, so the wait looks through a guarded copy: it ends
        // when the dialog is gone or when it has stopped submitting, as after a refusal.
        const QPointer<CheckoutDialog> open = dialog;
        QTest::keyClick(dialog, Qt::Key_F12);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isSubmitting(); }, 10000));
        settle();
    }
    QString notice(const QString &name)
    {
        // Searched on the screen and not in the dialog, because these notices are read after the
        // checkout has closed.
        auto *bar = screen.findChild<QWidget *>(name);
        if (!bar || !bar->isVisible())
            return {};
        return bar->findChild<QLabel *>(QStringLiteral("snack_bar_text"))->text();
    }
    // Points at the fake backend. Tests reset or replace this value to take the session away.
    std::optional<CloudConnection> cloudSession =
        CloudConnection{.authToken = QStringLiteral("access-1"), .baseUrl = cloud.base()};
    std::optional<Issuer> issuer = nfceReadyIssuer(QStringLiteral("b-1"));
    std::optional<User> user = User{.userId = QStringLiteral("conta-7"),
                                    .userName = QStringLiteral("Ana"),
                                    .role = QStringLiteral("admin"),
                                    .userEmail = QStringLiteral("ana@example.com")};
    IssuerProvider issuerState{operatorSession.session, std::make_unique<UnusedCompanyLookup>(),
                               issuers, [this] { return now; }};
    DialogAdministratorConsentPrompt consent{operatorSession.session};
    QWidget screen;
    std::shared_ptr<DialogOutcome<bool>> outcome;
    QPointer<CheckoutDialog> dialog;
};

TEST(CheckoutDialogNfce, AnEligibleSaleIsEmittedUnlessTheOperatorUnticksIt)
{
    NfceCheckoutDialog f;
    f.open();
    EXPECT_TRUE(f.box()->isChecked());
    EXPECT_TRUE(f.box()->isEnabled());
    EXPECT_EQ(f.hint(), "Será transmitida à SEFAZ via Pellacorda API com DANFE em PDF.");
    EXPECT_TRUE(saveScreenshot(*f.dialog, QStringLiteral("checkout_nfce.png")));

    f.confirm();
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_TRUE(f.outcome->answer);
    ASSERT_EQ(f.cloud.cloud.emissions.size(), 1u);
    // The first request names the branch whose document is to be issued.
    EXPECT_EQ(
        f.cloud.backend.requests().front().query.queryItemValue(QStringLiteral("branch_owner")),
        "b-1");
    EXPECT_EQ(f.count("nfce_document"), 1);
    EXPECT_EQ(f.notice(QStringLiteral("nfce_emission_notice")),
              "NFC-e #123 autorizada! DANFE PDF aberto.");
    // The NFC-e takes the place of the printed receipt; the same sale without one prints a
    // receipt.
    EXPECT_TRUE(f.receipts.printed.empty());
    const std::optional<Issuer> branch = f.issuers.getActiveIssuer();
    ASSERT_TRUE(branch.has_value());
    EXPECT_EQ(branch->nfceNumber, 124) << "the next number known here follows the one issued";
    EXPECT_EQ(branch->nfceSerie, "1");
    EXPECT_EQ(branch->nfceConfigSyncedAt, f.now);
    // The provider's copy in memory has to follow the stored branch, otherwise the settings would
    // go on showing the old number.
    EXPECT_EQ(f.issuerState.activeIssuer()->nfceNumber, 124);
}

TEST(CheckoutDialogNfce, ASaleWithoutNfceLeavesTheNumberAlone)
{
    NfceCheckoutDialog f;
    f.issuer->nfceNumber = 40;
    f.open();
    // Clicks near the left end, where the tick box is drawn. Without a position the click would go
    // to the middle of the widget, which may lie beyond the label.
    QTest::mouseClick(f.box(), Qt::LeftButton, {}, QPoint(8, f.box()->height() / 2));
    f.confirm();
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_EQ(f.issuers.getActiveIssuer()->nfceNumber, 40);
}

// Two rounds that differ in how the settings are closed. Their close button clears the checkout's
// error, while rejecting them leaves it shown; in both the checkout stays open.
TEST(CheckoutDialogNfce, TheSettingsButtonOpensTheNfceSettingsAndTheirCloseClearsTheError)
{
    for (const bool closedWithButton : {true, false}) {
        SCOPED_TRACE(closedWithButton);
        NfceCheckoutDialog f;
        f.open();
        auto *settings =
            f.dialog->findChild<QToolButton *>(QStringLiteral("open_nfce_settings_button"));
        ASSERT_TRUE(settings->isVisible());
        EXPECT_EQ(settings->toolTip(), "Configurações de NFC-e (número, série, CSC)");
        // 10,00 is less than the 42.30 due, so confirming is refused and leaves an error on the
        // dialog.
        f.dialog->findChild<QLineEdit *>(QStringLiteral("checkout_amount"))->setText("10,00");
        f.confirm();
        auto *error = f.dialog->findChild<QLabel *>(QStringLiteral("checkout_error_text"));
        ASSERT_TRUE(error->isVisible());

        QTest::mouseClick(settings, Qt::LeftButton);
        settle();
        auto *nfceSettings = f.screen.findChild<NfceSettingsDialog *>();
        ASSERT_NE(nfceSettings, nullptr);
        // The settings begin by syncing; closing waits until that is over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !nfceSettings->isSyncing(); }, 5000));
        if (closedWithButton)
            QTest::mouseClick(nfceSettings->findChild<QToolButton *>(
                                  QStringLiteral("nfce_settings_close_button")),
                              Qt::LeftButton);
        else
            nfceSettings->reject();
        settle();
        EXPECT_EQ(error->isVisible(), !closedWithButton);
        EXPECT_FALSE(f.outcome->finished) << "the checkout stays open";
    }
}

TEST(CheckoutDialogNfce, WithoutASessionThereIsNoWayToTheSettings)
{
    NfceCheckoutDialog f;
    // An address without a token does not count as a session.
    f.cloudSession = CloudConnection{.baseUrl = f.cloud.base()};
    f.open();
    EXPECT_FALSE(f.dialog->findChild<QToolButton *>(QStringLiteral("open_nfce_settings_button"))
                     ->isVisible());
}

// The unticked choice is kept apart from the eligibility. Losing the session disables the box and
// changes the hint; getting it back enables the box without ticking it again.
TEST(CheckoutDialogNfce, TheOperatorsChoiceSurvivesTheEligibilityGoingAndComing)
{
    NfceCheckoutDialog f;
    f.open();
    QTest::mouseClick(f.box(), Qt::LeftButton, {}, QPoint(8, f.box()->height() / 2));
    EXPECT_FALSE(f.box()->isChecked());
    EXPECT_EQ(f.hint(), "Desmarcado: a venda será registrada sem emissão de NFC-e.");

    f.cloudSession.reset();
    // Replacing `cloudSession` tells the dialog nothing, so a change of the cart makes it read the
    // callback again. The quantity is set to 2.
    f.redraw();
    EXPECT_FALSE(f.box()->isChecked());
    EXPECT_FALSE(f.box()->isEnabled());
    EXPECT_EQ(f.hint(), "Conecte a conta ao Pellacorda na nuvem para emitir NFC-e pela API.");
    EXPECT_TRUE(saveScreenshot(*f.dialog, QStringLiteral("checkout_nfce_refused.png")));

    f.cloudSession =
        CloudConnection{.authToken = QStringLiteral("access-1"), .baseUrl = f.cloud.base()};
    f.redraw();
    EXPECT_FALSE(f.box()->isChecked());
    EXPECT_TRUE(f.box()->isEnabled());

    f.confirm();
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_TRUE(f.cloud.cloud.emissions.empty());
    EXPECT_EQ(f.count("sale"), 1);
    // With no NFC-e issued, the ordinary receipt is printed.
    EXPECT_EQ(f.receipts.printed.size(), 1u);
}

TEST(CheckoutDialogNfce, AnIssuerAbroadHasNoSwitchAndEmitsNothing)
{
    NfceCheckoutDialog f;
    // Set before open(), which is what stores the issuer.
    f.issuer->countryCode = QStringLiteral("PT");
    f.open();
    EXPECT_FALSE(f.section()->isVisible());
    f.confirm();
    ASSERT_TRUE(f.outcome->finished);
    EXPECT_TRUE(f.cloud.cloud.emissions.empty());
}

// The document is authorised by the backend and the sale then fails to be stored, so the operator
// needs the number and key to deal with it. The warning is on the screen while the checkout stays
// open with its own error.
TEST(CheckoutDialogNfce, AnAuthorisedNfceWhoseSaleCouldNotBeStoredLeavesAWarningThatStays)
{
    NfceCheckoutDialog f;
    f.open();
    f.cloud.backend.on(
        QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"), [&f](const RecordedRequest &) {
            // Closes the till while the emission is being answered: the dialog had found it open,
            // and storing the sale afterwards is refused.
            f.database().exec("UPDATE cash_session SET status = 'closed'");
            return FakeResponse::json(
                201, {{"id", "remote-1"},
                      {"nfce", {{"id", "nfce-9"}, {"key", "3525999"}, {"number", 9}}}});
        });
    f.confirm();
    EXPECT_FALSE(f.outcome->finished);
    EXPECT_EQ(f.count("sale"), 0);
    const QString warning = f.notice(QStringLiteral("nfce_unsaved_warning"));
    EXPECT_TRUE(
        warning.startsWith(QStringLiteral("NFC-e #9 (série 1, chave 3525999) foi autorizada")));
    EXPECT_TRUE(warning.contains(QStringLiteral("em até 30 minutos")));
    EXPECT_EQ(f.dialog->findChild<QLabel *>(QStringLiteral("checkout_error_text"))->text(),
              "Bad state: Caixa fechado. Abra o caixa antes de registrar vendas.");
    EXPECT_TRUE(saveScreenshot(f.screen, QStringLiteral("checkout_nfce_unsaved.png")));
    // The refused sale has ended its submission, so Escape closes the dialog again.
    QTest::keyClick(f.dialog, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(f.outcome->finished);
}

} // namespace
} // namespace pellacorda
