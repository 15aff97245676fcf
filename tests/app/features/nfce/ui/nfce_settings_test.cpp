// The NFC-e settings card and status dialog over the real sync, issuer and NFC-e state, a database
// file of their own and the fake cloud on loopback TLS.
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/nfce/infrastructure/http_nfce_remote_data_source.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "features/nfce/ui/nfce_settings_dialog.h"
#include "features/nfce/ui/nfce_settings_section.h"
#include "support/dialog_outcome.h"
#include "support/nfce_ready_issuer.h"
#include "support/recording_pdf_viewer.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"
#include "support/unused_company_lookup.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace fixtures;
using Json = nlohmann::ordered_json;

// The same branch as the backend lists it.
Json readyBranchJson(const QString &id)
{
    // Series 3, next number 57 and environment 2 are the values held before a configuration is
    // read; the tests below tell kept values from synchronised ones by them.
    return {{"id", id.toStdString()},
            {"status", 1},
            {"name", "Boa Vista Ltda"},
            {"fancy_name", "Lanchonete Boa Vista"},
            {"cnpj", "11222333000181"},
            {"state_registry", "123456789"},
            {"crt", 1},
            {"is_fiscal", true},
            {"certificate", {{"expiry_date", "2027-06-30"}}},
            {"fiscal_config",
             {{"has_fiscal_config", true},
              {"has_nfce_csc", true},
              {"nfce_id_csc", "000001"},
              {"nfce_serie", "3"},
              {"nfce_number", 57},
              {"nfce_danfe_orientation", "2"},
              {"env_type", "2"}}}};
}

// Wires the settings widgets to working services over the sync fixture. A test first calls
// storeIssuer() or connect() to choose the starting state, then card() or open() to build the
// widget, and reads the result through text(), satisfied() and stored().
struct NfceSettings : SyncFixture
{
    NfceSettings()
    {
        branchesFromBackend = true;
        provider();
        ApplicationTheme::apply(AppTheme::lightTheme());
        screen.resize(1366, 768);
        auto *layout = new QVBoxLayout(&screen);
        // The 24 pixels on each side make the card 48 narrower than the screen, which the
        // narrow-layout test counts on.
        layout->setContentsMargins(24, 24, 24, 24);
        // The stretch takes the spare height, so a card inserted before it stays at the top at its
        // own height.
        layout->addStretch(1);
    }

    // An open dialog ends its outcome in the event loop's next turn.
    ~NfceSettings()
    {
        if (dialog)
            dialog->reject();
        // The pending turn runs here, while the members that the dialog and its services point to
        // still exist.
        settle();
    }

    // The branch stored here as the active one, as the state holder publishes it.
    void storeIssuer(const Issuer &issuer)
    {
        // Saving changes only the database. The load that follows makes the state holder publish
        // the issuer, and that is what an open card reacts to.
        issuers.saveIssuer(issuer);
        awaitTask(issuerState.load());
    }
    // Signs in to the cloud, which lists `branch` (the account's own one).
    void connect(const std::optional<Json> &branch)
    {
        // The list is filled before signing in, so the sign-in and the later load find it in
        // place. nullopt makes it an empty list: connected, but with no branch.
        cloud.branches = branch ? Json::array({*branch}) : Json::array();
        signIn();
        awaitTask(issuerState.load());
    }
    QString owner() const { return cloud.account().branchOwnerId; }

    NfceSettingsServices services()
    {
        // The result holds pointers into the fixture, and the clock reads `now` at the time of
        // each call, so the widgets must not outlive the fixture.
        return {.sync = &provider(), .issuers = &issuerState, .nfce = &nfce, .clock = [this] {
                    return now;
                }};
    }

    NfceSettingsSection *card()
    {
        // The screen owns the card as its parent, so callers don't delete the returned pointer.
        auto *section = new NfceSettingsSection(services(), &screen);
        static_cast<QVBoxLayout *>(screen.layout())->insertWidget(0, section);
        screen.show();
        settle();
        return section;
    }

    // Opens the dialog and waits for its first synchronisation to end.
    void open()
    {
        screen.show();
        outcome = startDialog(NfceSettingsDialog::show(services(), &screen));
        // show() doesn't hand back the widget, so it is looked up among the children of the screen
        // it was opened over.
        dialog = screen.findChild<NfceSettingsDialog *>();
        ASSERT_NE(dialog, nullptr);
        waitForSync();
    }
    void waitForSync()
    {
        // Gives queued work a turn before isSyncing() is asked, since a synchronisation that has
        // not begun would look like one that has ended.
        settle();
        // A guarded copy: if the dialog is deleted during the wait, the pointer turns null and the
        // wait ends. Otherwise it gives up after ten seconds and fails the expectation.
        const QPointer<NfceSettingsDialog> open = dialog;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isSyncing(); }, 10000));
        settle();
    }

    QString text(QWidget *within, const char *name)
    {
        auto *label = within->findChild<QLabel *>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        // A hidden label reads as empty, so expecting "" for a banner means it isn't shown,
        // whatever text it may still hold. A missing label is reported as a failure instead.
        return label && label->isVisible() ? label->text() : QString();
    }
    QString text(const char *name) { return text(dialog, name); }
    bool satisfied(const char *check)
    {
        // The check's state is published as a dynamic property. An absent property converts to
        // false, so only an explicit true counts as satisfied.
        return dialog->findChild<QWidget *>(QString::fromLatin1(check))
            ->property("satisfied")
            .toBool();
    }
    // Reads the database, not the state holder, so a test can tell what was saved from what is
    // merely shown.
    std::optional<Issuer> stored() { return issuers.getActiveIssuer(); }
    // Counts the requests that reached the fake server, which also lets a test prove that none was
    // sent.
    size_t configRequests() { return backend.requestsTo(QStringLiteral("/api/v1/config/")).size(); }

    IssuerProvider issuerState{operatorSession.session, std::make_unique<UnusedCompanyLookup>(),
                               issuers, [this] { return now; }};
    HttpNfceRemoteDataSource nfceRemote{client, [] { return PaymentMethodIds{}; },
                                        std::chrono::seconds(2), [this] { return now; }};
    SqliteNfceRepository records{service()};
    RecordingPdfViewer viewer;
    NfceFileStorage files{viewer};
    // Declared after the remote source, the records and the files it is built from, so they exist
    // first and are destroyed after it.
    NfceService nfce{nfceRemote, records, files, [this] { return now; }};
    // Declared after the services so that it is destroyed before them, taking along the card and
    // dialog parented to it.
    QWidget screen;
    std::shared_ptr<DialogOutcome<std::optional<bool>>> outcome;
    // Turns null once the dialog is deleted, which is how the destructor knows whether one is
    // still open.
    QPointer<NfceSettingsDialog> dialog;
};

TEST(NfceSettingsSection, TellsWhetherTheBranchIsReadyAndHidesForAForeignIssuer)
{
    NfceSettings f;
    // A session exists but lists no branch, so the pending text asks for a synchronisation, not
    // for a connection.
    f.connect(std::nullopt);
    NfceSettingsSection *card = f.card();
    auto *badge = card->findChild<QLabel *>(QStringLiteral("nfce_settings_badge"));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(badge->text(), "Pendente na Nuvem");
    EXPECT_EQ(f.text(card, "nfce_settings_text"),
              "Filial não sincronizada. Sincronize os dados da empresa para emitir NFC-e.");

    // The card is not rebuilt or told directly: the same badge pointer must show the new text
    // after the state holder publishes the issuer.
    f.storeIssuer(nfceReadyIssuer(f.owner()));
    EXPECT_EQ(badge->text(), "Pronta") << "the card follows the issuer state";
    EXPECT_EQ(f.text(card, "nfce_settings_text"),
              "Configuração sincronizada da nuvem para Lanchonete Boa Vista (Série 3 • Próximo "
              "nº 57).");

    // The ready issuer was just accepted, so the return to pending comes from the lost session
    // alone.
    f.provider().clearSession(false);
    settle();
    EXPECT_EQ(badge->text(), "Pendente na Nuvem") << "and the session";
    EXPECT_EQ(f.text(card, "nfce_settings_text"),
              "Conecte a conta ao Pellacorda na nuvem para emitir NFC-e pela API.");

    // The card was still visible without a session, so it is the country that hides it here.
    Issuer abroad = nfceReadyIssuer(f.owner());
    abroad.countryCode = QStringLiteral("US");
    f.storeIssuer(abroad);
    EXPECT_FALSE(card->isVisible());
}

TEST(NfceSettingsSection, PutsItsButtonBelowTheTextsWhenNarrow)
{
    NfceSettings f;
    NfceSettingsSection *card = f.card();
    auto *button = card->findChild<QPushButton *>(QStringLiteral("nfce_settings_open_button"));
    auto *text = card->findChild<QLabel *>(QStringLiteral("nfce_settings_text"));
    // The two widths are the limit and one pixel below it: at wideWidth the button stands beside
    // the text, at wideWidth - 1 beneath it.
    for (const int width : {NfceSettingsSection::wideWidth, NfceSettingsSection::wideWidth - 1}) {
        SCOPED_TRACE(width);
        f.screen.resize(width + 48, 400);
        settle();
        // Guards the geometry check: if the margins changed, the card would no longer have the
        // width under test.
        ASSERT_EQ(card->width(), width);
        // Beside means that the button starts at or after the text's right edge; when stacked, it
        // starts further left.
        const bool beside = button->geometry().left() >= text->geometry().right();
        EXPECT_EQ(beside, width >= NfceSettingsSection::wideWidth);
    }
}

TEST(NfceSettingsDialog, WithoutASessionShowsTheConnectionErrorAndTheStoredParameters)
{
    NfceSettings f;
    // Stored directly with no sign-in, so the dialog has parameters to show but no session to
    // refresh them with.
    f.storeIssuer(nfceReadyIssuer(QStringLiteral("b-1")));
    f.open();
    EXPECT_EQ(f.text("nfce_error_banner"),
              "Conecte-se à conta online para sincronizar a configuração fiscal da nuvem.");
    EXPECT_EQ(f.text("nfce_success_banner"), "");
    // The missing session is noticed before anything is sent.
    EXPECT_EQ(f.configRequests(), 0u);
    EXPECT_EQ(f.text("nfce_parameters_text"),
              "Ambiente: Homologação   •   Série: 3   •   Próximo nº: 57");
    // The last synchronisation is the one saved with the issuer, a year before the fixture's
    // clock, so the failed attempt must not have stamped a new time.
    EXPECT_EQ(f.text("nfce_danfe_text"), "Formato DANFE: A4   •   Último sync: 05/03/2025 14:07");
    EXPECT_EQ(f.text("nfce_check_fiscal_detail"), "Simples Nacional • IE: 123456789");
    EXPECT_EQ(f.text("nfce_check_certificate_detail"), "Ativo (validade: 2027-06-30).");
    EXPECT_EQ(f.text("nfce_check_cloud_config_detail"), "CSC configurado (ID CSC: 000001).");
    // The checks judge the stored issuer and hold without a session; the missing connection shows
    // up only in the eligibility reason.
    EXPECT_TRUE(f.satisfied("nfce_check_fiscal"));
    EXPECT_TRUE(f.satisfied("nfce_check_certificate"));
    EXPECT_TRUE(f.satisfied("nfce_check_cloud_config"));
    EXPECT_EQ(f.text("nfce_eligibility_reason"),
              "Conecte a conta ao Pellacorda na nuvem para emitir NFC-e pela API.");
    EXPECT_EQ(f.stored(), nfceReadyIssuer(QStringLiteral("b-1"))) << "nothing was stored";
    EXPECT_TRUE(saveScreenshot(*f.dialog, QStringLiteral("nfce_dialog_no_session.png")));
}

TEST(NfceSettingsDialog, StoresTheConfigurationReadFromTheCloudAndReportsSuccess)
{
    // One pass sends the number "124", the other "12a". Both count as a successful synchronisation
    // and differ only in what is stored for the number.
    for (const bool numberIsInteger : {true, false}) {
        SCOPED_TRACE(numberIsInteger);
        NfceSettings f;
        f.connect(readyBranchJson(f.owner()));
        // The values differ from those of the branch list (series 4 for 3, CSC id 000002 for
        // 000001, environment 1 for 2), so a kept old value would be noticed. The series carries
        // blanks that must be trimmed, and the orientation is a JSON number although it is stored
        // as text.
        f.cloud.nfceConfig = Json{{"id", 9},
                                  {"nfce_number", numberIsInteger ? "124" : "12a"},
                                  {"nfce_serie", " 4 "},
                                  {"nfce_danfe_orientation", 1},
                                  {"nfce_id_csc", "000002"},
                                  {"nfce_csc_token", "TOKEN-SECRETO"},
                                  {"env_type", "1"}};
        f.open();

        EXPECT_EQ(f.text("nfce_success_banner"), "Configuração fiscal sincronizada da nuvem.");
        EXPECT_EQ(f.text("nfce_error_banner"), "");
        // One opening makes exactly one read, restricted to this branch by its owner id.
        const auto requests = f.backend.requestsTo(QStringLiteral("/api/v1/config/"));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().query.queryItemValue(QStringLiteral("branch_owner")), f.owner());
        // The dialog shows the number as the cloud sent it, so "12a" appears here although the
        // stored value stays 57.
        EXPECT_EQ(f.text("nfce_parameters_text"),
                  QStringLiteral("Ambiente: Produção   •   Série: 4   •   Próximo nº: ") +
                      (numberIsInteger ? "124" : "12a"));
        // Orientation 1 reads as thermal roll paper, and the time is now the fixture's clock.
        EXPECT_EQ(f.text("nfce_danfe_text"),
                  "Formato DANFE: Bobina Térmica (58/80 mm)   •   Último sync: 05/03/2026 14:07");
        EXPECT_EQ(f.text("nfce_check_cloud_config_detail"), "CSC configurado (ID CSC: 000002).");

        const std::optional<Issuer> stored = f.stored();
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->hasFiscalConfig);
        EXPECT_TRUE(stored->hasNfceCsc);
        EXPECT_EQ(stored->nfceSerie, "4");
        // 57 came with the branch list at sign-in. "12a" must not be cut to 12 or turned into 0.
        EXPECT_EQ(stored->nfceNumber, numberIsInteger ? 124 : 57)
            << "a number that does not read keeps the stored one";
        EXPECT_EQ(stored->nfceIdCsc, "000002");
        EXPECT_EQ(stored->nfceDanfeOrientation, "1");
        EXPECT_EQ(stored->nfceEnvType, "1");
        EXPECT_EQ(stored->nfceConfigSyncedAt, f.now);
        // Looks through the raw rows of the issuer table, so the token would be found in whichever
        // column it had landed.
        for (const QString &row : f.rowsOf("issuer"))
            EXPECT_FALSE(row.contains(QStringLiteral("TOKEN-SECRETO"))) << "the CSC token";
        // The state holder keeps its own copy, which other screens read; saving to the database
        // alone would leave it at series 3.
        EXPECT_EQ(f.issuerState.activeIssuer()->nfceSerie, "4") << "the holder was refreshed";
        if (numberIsInteger) {
            EXPECT_TRUE(
                saveScreenshot(f.screen, {f.dialog}, QStringLiteral("nfce_dialog_ready.png")));
        }
        ASSERT_TRUE(f.settled());
    }
}

TEST(NfceSettingsDialog, ABranchWithoutConfigurationIsToldFromOneThatHasIt)
{
    NfceSettings f;
    f.connect(readyBranchJson(f.owner()));
    f.cloud.nfceConfig.reset(); // the backend answers 404
    f.open();

    EXPECT_EQ(f.text("nfce_error_banner"), "Nenhuma configuração fiscal na nuvem para esta filial. "
                                           "Configure a NFC-e no Pellacorda Web.");
    EXPECT_EQ(f.text("nfce_success_banner"), "");
    const std::optional<Issuer> stored = f.stored();
    ASSERT_TRUE(stored.has_value());
    // The branch list had said that a configuration exists; the 404 is taken as newer knowledge
    // and clears both flags.
    EXPECT_FALSE(stored->hasFiscalConfig);
    EXPECT_FALSE(stored->hasNfceCsc);
    // Series, number, orientation and environment stay as they were: losing the configuration
    // resets the flags, not the parameters.
    EXPECT_EQ(stored->nfceSerie, "3");
    EXPECT_EQ(stored->nfceNumber, 57);
    EXPECT_EQ(stored->nfceDanfeOrientation, "2");
    EXPECT_EQ(stored->nfceEnvType, "2");
    // The time is recorded even though nothing was found, because the cloud did give an answer. A
    // failed read stores no such result.
    EXPECT_EQ(stored->nfceConfigSyncedAt, f.now);
    EXPECT_FALSE(f.satisfied("nfce_check_cloud_config"));
    EXPECT_EQ(f.text("nfce_parameters_text"),
              "Ambiente: Homologação   •   Série: 3   •   Próximo nº: 57");
    EXPECT_EQ(f.text("nfce_eligibility_reason"),
              "Configure a NFC-e (CSC, série e número) na nuvem pelo Pellacorda Web e sincronize "
              "o Desktop.");
    EXPECT_TRUE(saveScreenshot(f.screen, {f.dialog}, QStringLiteral("nfce_dialog_pending.png")));
    ASSERT_TRUE(f.settled());
}

TEST(NfceSettingsDialog, AFailedReadReportsItsFailureAndStoresNothing)
{
    struct Row
    {
        const char *name;
        bool branchListed;
        bool configFails;
        const char *banner;
    };
    // In the first row the read itself fails and the server's own message becomes the banner. In
    // the second there is no branch to save a configuration in, so a general message appears.
    const Row rows[] = {
        {"the configuration could not be read", true, true, "Serviço fiscal indisponível."},
        {"no branch is known to store it in", false, false,
         "Não foi possível consultar a configuração fiscal na nuvem."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceSettings f;
        f.connect(row.branchListed ? std::optional(readyBranchJson(f.owner())) : std::nullopt);
        // Number 900 would show up in the checks below if a configuration were stored in spite of
        // the failure.
        f.cloud.nfceConfig = Json{{"nfce_number", "900"}, {"has_nfce_csc", true}};
        // This handler answers for the path in place of the fake cloud, so the configuration set
        // above stays out of reach.
        if (row.configFails)
            f.backend.on(
                QStringLiteral("GET"), QStringLiteral("/api/v1/config/"),
                [](const RecordedRequest &) {
                    return FakeResponse::json(503, {{"detail", "Serviço fiscal indisponível."}});
                });
        f.open();
        EXPECT_EQ(f.text("nfce_error_banner"), row.banner);
        EXPECT_EQ(f.text("nfce_success_banner"), "");
        const std::optional<Issuer> stored = f.stored();
        EXPECT_EQ(stored.has_value(), row.branchListed);
        if (stored) {
            EXPECT_EQ(stored->nfceNumber, 57) << "the parameters stay as the branch list gave them";
            EXPECT_TRUE(stored->hasFiscalConfig);
        }
        // Without an issuer the line is still shown, with a dash or "Não informado" in place of
        // each value.
        EXPECT_EQ(f.text("nfce_parameters_text"),
                  row.branchListed ? "Ambiente: Homologação   •   Série: 3   •   Próximo nº: 57"
                                   : "Ambiente: Não informado   •   Série: —   •   Próximo nº: —");
        ASSERT_TRUE(f.settled());
    }
}

TEST(NfceSettingsDialog, NamesWhatKeepsTheBranchFromIssuing)
{
    struct Row
    {
        const char *name;
        // Applied to an issuer that is otherwise ready, so the failing check can be put down to
        // this one change.
        std::function<void(Issuer &)> change;
        const char *check;
        const char *detail;
        const char *portal;
    };
    // Tax regime 4 fails the fiscal check by itself. Regime 3 is accepted as "Regime Normal" but
    // fails for its registry, where a single blank counts as missing. The expiry 31/12/2025 must
    // be read day first and lies before the fixture's clock in March 2026. Without a certificate,
    // the expiry date left on the issuer no longer matters.
    const Row rows[] = {
        {"MEI", [](Issuer &issuer) { issuer.crt = 4; }, "nfce_check_fiscal",
         "MEI não emite NFC-e pelo Pellacorda.", "/nfce/settings"},
        {"no state registry",
         [](Issuer &issuer) {
             issuer.crt = 3;
             issuer.stateRegistry = QStringLiteral(" ");
         },
         "nfce_check_fiscal", "Regime Normal • IE: Não informada", "/nfce/settings"},
        {"certificate expired in day/month/year",
         [](Issuer &issuer) { issuer.certificateExpiryDate = QStringLiteral("31/12/2025"); },
         "nfce_check_certificate", "VENCIDO em 31/12/2025 — renove no Web.",
         "/digital-certificate"},
        {"no certificate", [](Issuer &issuer) { issuer.hasCertificate = false; },
         "nfce_check_certificate", "Certificado A1 não enviado na nuvem.", "/digital-certificate"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceSettings f;
        Issuer issuer = nfceReadyIssuer(QStringLiteral("b-1"));
        row.change(issuer);
        // There is no sign-in, so the synchronisation on opening can't replace the changed issuer
        // with one from the cloud.
        f.storeIssuer(issuer);
        f.open();
        EXPECT_FALSE(f.satisfied(row.check));
        // A check's explanation is a label named after the check with "_detail" added. The
        // temporary string lives until the call ends, which is long enough for its c_str().
        EXPECT_EQ(f.text((std::string(row.check) + "_detail").c_str()), row.detail);
        // The portal page follows the failing check: fiscal problems lead to the NFC-e settings,
        // certificate problems to the certificate page.
        EXPECT_EQ(f.dialog->portalPath(), row.portal);
    }
}

TEST(NfceSettingsDialog, AnswersTrueOnlyWhenClosedWithItsButton)
{
    // Escape must leave the answer empty, not false, so a caller can tell a dismissed dialog from
    // one closed with its button.
    for (const bool withButton : {true, false}) {
        SCOPED_TRACE(withButton);
        NfceSettings f;
        f.open();
        if (withButton)
            QTest::mouseClick(
                f.dialog->findChild<QToolButton *>(QStringLiteral("nfce_settings_close_button")),
                Qt::LeftButton);
        else
            QTest::keyClick(f.dialog, Qt::Key_Escape);
        settle();
        // Stops here if the dialog is still open, since the answer means nothing until the outcome
        // has finished.
        ASSERT_TRUE(f.outcome->finished);
        EXPECT_EQ(f.outcome->answer, withButton ? std::optional(true) : std::nullopt);
    }
}

// Pictures of the card and the dialog, ready and pending, in both themes on the two screen sizes.
TEST(NfceSettingsScreens, CardAndDialogInBothThemesAndSizes)
{
    // Twelve fixtures are built for this (two themes, two sizes, two states), so the pictures are
    // made on request only.
    if (qEnvironmentVariableIsEmpty("PELLACORDA_CUSTOMER_SHOTS"))
        GTEST_SKIP() << "no pictures asked for";
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            for (const bool ready : {true, false}) {
                NfceSettings f;
                // Applied after the fixture, whose constructor sets the light theme and would undo
                // an earlier choice.
                ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
                f.connect(readyBranchJson(f.owner()));
                if (ready)
                    f.cloud.nfceConfig =
                        Json{{"nfce_number", "58"},           {"nfce_serie", "3"},
                             {"nfce_id_csc", "000001"},       {"has_nfce_csc", true},
                             {"nfce_danfe_orientation", "2"}, {"env_type", "2"}};
                // Replaces the constructor's size before the card is laid out, so the card gets
                // its width from the size in the picture's name.
                f.screen.resize(size);
                // The card is created first so that it stands behind the dialog and follows the
                // same synchronisation.
                f.card();
                f.open();
                settle(); // the card's height follows its new text
                const QString name = QStringLiteral("nfce_%1_%2_%3x%4.png")
                                         .arg(ready ? "ready" : "pending", dark ? "dark" : "light")
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(saveScreenshot(f.screen, QStringLiteral("card_") + name));
                EXPECT_TRUE(saveScreenshot(f.screen, {f.dialog}, QStringLiteral("dialog_") + name));
                ASSERT_TRUE(f.settled());
            }
        }
    }
    // The theme belongs to the whole application and would otherwise stay dark after the last
    // pass.
    ApplicationTheme::apply(AppTheme::lightTheme());
}

} // namespace
} // namespace pellacorda
