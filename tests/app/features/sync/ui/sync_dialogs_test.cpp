/*
 * Drives the sync panel and the sync settings dialog as real widgets over a fake cloud and checks
 * what an operator would read and be able to press. A test builds one DialogFixture, which puts
 * the session, the sync provider and the locale in a ProviderTree from which the dialogs are made.
 * It then sets up sales or server faults, clicks a widget found by its object name, waits for the
 * asynchronous work and reads labels, tints and provider state. The literal expected texts are
 * Brazilian Portuguese, so they depend on the locale the fixture sets. A picture that cannot be
 * saved fails its test too.
 */
#include "features/sync/ui/sync_panel_dialog.h"
#include "features/sync/ui/sync_settings_dialog.h"

#include "core/localization/app_localizations.h"
#include "core/localization/error_translator.h"
#include "core/localization/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/large_text_view.h"
#include "core/widgets/tinted_box.h"
#include "features/sync/ui/sync_dialog_parts.h"
#include "support/screenshots.h"
#include "support/sync_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::RouteFault;
using fixtures::saveScreenshot;
using namespace std::chrono_literals;

// The sync over the fake cloud, published with its operator session as the screens find them.
struct DialogFixture : fixtures::SyncFixture
{
    DialogFixture()
    {
        // The program's look, for the pictures.
        ApplicationTheme::apply(AppTheme::lightTheme());
        // Fixed here so that the literal texts in the tests do not depend on the language of the
        // machine.
        locale.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        tree.addValue(operatorSession.session);
        tree.addValue(provider());
        tree.addValue(locale);
    }

    // Gives null when no descendant has both this name and the type T. text() and shown() cope
    // with that, while feedbackTint() and the tests that use the pointer directly need the widget
    // to exist.
    template <typename T> T *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }
    // A missing label and a hidden one both read as "<hidden>", which keeps them apart from a
    // visible label that is merely empty. Visibility is asked relative to the dialog, so a
    // collapsed section counts as hidden.
    QString text(QWidget &dialog, const char *name)
    {
        const auto *label = child<QLabel>(dialog, name);
        return label && label->isVisibleTo(&dialog) ? label->text() : QStringLiteral("<hidden>");
    }
    // False for a widget that does not exist as well as for a hidden one, so a misspelt name would
    // satisfy an EXPECT_FALSE.
    bool shown(QWidget &dialog, const char *name)
    {
        const auto *widget = child<QWidget>(dialog, name);
        return widget && widget->isVisibleTo(&dialog);
    }
    // Reads the colour whether or not the box is visible, so tests check the feedback text beside
    // it.
    QColor feedbackTint(QWidget &dialog)
    {
        return child<TintedBox>(dialog, "sync_feedback_box")->tint();
    }

    // Declared before locale, which is constructed from it and is destroyed before it.
    PreferencesStore localePreferences{preferenceFiles.newPath()};
    LocaleProvider locale{localePreferences};
    ProviderTree tree;
    // The panel's clock: tests pass a lambda that reads this field. Its day is what lets a last
    // synchronization be described as "hoje".
    TimePoint panelNow = fixtures::localTime(2026, 3, 5, 18, 0, 0);
};

// Goes through the same translator with the Portuguese texts, so a test pins which error or
// success code is shown and leaves its wording free to change.
QString translated(const char *code)
{
    return ErrorTranslator::translate(&AppLocalizations::load(QStringLiteral("pt")),
                                      QString::fromLatin1(code));
}

// Four pending sales: one paid by voucher, one with a surcharge, one cancelled.
void saveSalesThatCannotGoYet(DialogFixture &fixture)
{
    // An ordinary sale that adds to the pending count of four but to none of the three warnings.
    fixture.saveSale("s1");
    SaleFields voucher = fixtures::counterSale("s2");
    // Replaces the payments that counterSale() gave, so the voucher is the sale's single payment.
    voucher.payments = {fixtures::salePaymentOf("s2-p1", PaymentMethod::voucher, 10)};
    fixture.save(voucher);
    SaleFields surcharged = fixtures::counterSale("s3");
    // The amounts move together: 12 is the 10 of the voucher sale plus the surcharge of 2, and it
    // is set both as the payment and as the paid amount.
    surcharged.surchargeValue = 2;
    surcharged.payments = {fixtures::salePaymentOf("s3-p1", PaymentMethod::cash, 12)};
    surcharged.paidAmount = 12;
    fixture.save(surcharged);
    fixture.saveSale("s4");
    // The sale is saved normally first and then changed directly in its row. The panel is expected
    // to count it as the one cancellation while it stays among the four pending sales.
    fixture.database().exec("UPDATE sale SET status = 3 WHERE id = 's4'");
}

TEST(SyncPanelDialog, OfflineItTellsTheSalesAreKeptHereAndCountsThoseThatCannotGo)
{
    DialogFixture fixture;
    saveSalesThatCannotGoYet(fixture);
    // The lambda captures the fixture by reference, so the fixture has to be declared first and
    // outlive the panel.
    SyncPanelDialog panel(fixture.tree, [&] { return fixture.panelNow; });
    panel.show();
    // The count reaches the provider asynchronously. Reading the labels before it stands at 4
    // would test a half-loaded panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.provider().pendingSalesCount() == 4; }));

    EXPECT_EQ(panel.width(), SyncPanelDialog::dialogWidth);
    EXPECT_EQ(fixture.text(panel, "payment_mapping_pending_warning"),
              "1 venda(s) por aplicativo ou forma adicional aguardam integração para "
              "sincronização.");
    EXPECT_EQ(fixture.text(panel, "surcharge_pending_warning"),
              "1 venda(s) com acréscimo aguardam integração para sincronização.");
    EXPECT_EQ(fixture.text(panel, "cancelled_sales_sync_warning"),
              "1 cancelamento(s) aguardam contrato de sincronização com o servidor.");
    EXPECT_EQ(fixture.text(panel, "sync_status_subtitle_text"),
              "Suas vendas ficam salvas aqui e podem ser enviadas quando você conectar");
    EXPECT_EQ(fixture.text(panel, "pending_sales_count_text"),
              "4 venda(s) armazenada(s) localmente");
    EXPECT_TRUE(fixture.shown(panel, "reconnect_cloud_button"));
    // Being signed out does not disable the button; the panel offers the reconnect button as well.
    EXPECT_TRUE(fixture.child<QPushButton>(panel, "sync_now_button")->isEnabled());
    // Nothing has been run or exported yet, so there is neither feedback nor a preview to show.
    EXPECT_FALSE(fixture.shown(panel, "sync_feedback_box"));
    EXPECT_FALSE(fixture.shown(panel, "exported_content_preview"));
    EXPECT_FALSE(fixture.shown(panel, "export_json_button"))
        << "the advanced section starts closed";
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_offline.png"));
}

TEST(SyncPanelDialog, WithEveryWarningAndThePreviewItFitsTheScreenWithoutSquashingItsButtons)
{
    DialogFixture fixture;
    saveSalesThatCannotGoYet(fixture);
    SyncPanelDialog panel(fixture.tree, [&] { return fixture.panelNow; });
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.provider().pendingSalesCount() == 4; }));
    // The export button sits in the advanced section, which starts closed and has to be opened
    // first.
    fixture.child<QToolButton>(panel, "sync_advanced_toggle")->click();
    fixture.child<QPushButton>(panel, "export_json_button")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.shown(panel, "exported_content_preview"); }));
    // Lets the event loop apply the layout that the new preview asks for; the sizes below would
    // otherwise be the old ones.
    QTest::qWait(20);

    // The available area leaves out what the desktop reserves, and the frame geometry includes the
    // window's title bar, so the whole window is compared with the space it really has.
    const QRect screen = panel.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel.frameGeometry()))
        << panel.frameGeometry().height() << " px on a screen of " << screen.height();
    for (const QPushButton *button : panel.findChildren<QPushButton *>()) {
        // Hidden buttons have no meaningful height. A visible one below its size hint means the
        // layout took space from it to fit the rest.
        if (button->isVisibleTo(&panel)) {
            EXPECT_GE(button->height(), button->sizeHint().height())
                << button->objectName().toStdString();
        }
    }
    const auto *preview = fixture.child<LargeTextView>(panel, "exported_content_preview");
    // Room for three lines of text, so that the preview does not shrink to nothing in order to
    // make the dialog fit.
    EXPECT_GE(preview->height(), 3 * preview->fontMetrics().lineSpacing());
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_every_warning_preview.png"));
}

TEST(SyncPanelDialog, ARunShowsItsProgressThenTheProvidersErrorInRedOrItsResultInGreen)
{
    DialogFixture fixture;
    fixture.signIn();
    fixture.saveSale("s1");
    SyncPanelDialog panel(fixture.tree, [&] { return fixture.panelNow; });
    panel.show();
    // Signed in but before the first run, the subtitle has no time to show.
    EXPECT_EQ(fixture.text(panel, "sync_status_subtitle_text"),
              "Sincronização automática ativa • Ainda não sincronizado nesta sessão");
    EXPECT_FALSE(fixture.shown(panel, "reconnect_cloud_button"));

    // Held on the sale's upload, the run shows its step and the button waits; then the backend
    // fails on the sale.
    fixture.cloud.setFault("POST", "/api/v1/sales/", {.delay = 600ms});
    // This makes the server answer 500 for the sale, apart from the delay set above. The panel
    // reports it with the provider's offline text, unlike the 400 in the next test, which is
    // listed as a refused sale.
    fixture.cloud.refusedSales["s1"] = 500;
    auto *syncNow = fixture.child<BusyButton>(panel, "sync_now_button");
    syncNow->click();
    // Waits for the step itself instead of a fixed time. The delay of 600 ms on the upload keeps
    // the run in this step long enough for the checks and the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return fixture.provider().progressMessage() ==
               QStringLiteral("Enviando vendas pendentes...");
    }));
    EXPECT_EQ(fixture.text(panel, "sync_status_subtitle_text"), "Enviando vendas pendentes...");
    EXPECT_TRUE(syncNow->isBusy());
    EXPECT_FALSE(syncNow->isEnabled());
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_running.png"));
    // The run has to be over before its outcome is read, and the short wait after it gives the
    // panel time to show that outcome.
    ASSERT_TRUE(fixture.settled());
    QTest::qWait(20);
    EXPECT_FALSE(syncNow->isBusy());
    EXPECT_EQ(fixture.text(panel, "sync_feedback_text"),
              QStringLiteral("Erro: ") + SyncProvider::offlineText);
    EXPECT_EQ(fixture.feedbackTint(panel), SyncTint::failure);
    // A failed upload leaves the sale pending, so the next run can send it.
    EXPECT_EQ(fixture.text(panel, "pending_sales_count_text"),
              "1 venda(s) armazenada(s) localmente");
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_red.png"));

    // The delay and the refusal are held separately by the fake cloud, so both are cleared before
    // the second run.
    fixture.cloud.clearFaults();
    fixture.cloud.refusedSales.clear();
    syncNow->click();
    ASSERT_TRUE(fixture.settled());
    QTest::qWait(20);
    EXPECT_EQ(fixture.text(panel, "sync_feedback_text"), translated("SUCCESS_SYNC"));
    EXPECT_EQ(fixture.feedbackTint(panel), SyncTint::success);
    EXPECT_EQ(fixture.text(panel, "pending_sales_count_text"),
              "0 venda(s) armazenada(s) localmente");
    // The time is that of the run and not the panel clock's 18:00, which serves to tell that the
    // day is today.
    EXPECT_EQ(fixture.text(panel, "sync_status_subtitle_text"),
              "Sincronização automática ativa • Última sincronização: hoje às 14:07");
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_green.png"));
}

TEST(SyncPanelDialog, ARunNamesWhatWaitsAndWhyUntilItGoes)
{
    DialogFixture fixture;
    fixture.signIn();
    fixture.saveSale("s1");
    fixture.saveSale("s2");
    // s1 is refused and s2 is not, so one run has both outcomes: the refusal must not stop the
    // other sale from going.
    fixture.cloud.refusedSales["s1"] = 400;
    SyncPanelDialog panel(fixture.tree, [&] { return fixture.panelNow; });
    panel.show();
    EXPECT_FALSE(fixture.shown(panel, "sync_waiting_items_warning"));

    auto *syncNow = fixture.child<BusyButton>(panel, "sync_now_button");
    syncNow->click();
    ASSERT_TRUE(fixture.settled());
    QTest::qWait(20);
    EXPECT_TRUE(fixture.shown(panel, "sync_waiting_items_warning"));
    // A heading, then a line that names the sale and the reason. s2 was sent, so it is not listed,
    // and the pending count falls from 2 to 1.
    EXPECT_EQ(fixture.text(panel, "sync_waiting_items_warning"),
              "Aguardam a próxima sincronização:\nVenda s1: recusada pelo Pellacorda Web.");
    EXPECT_EQ(fixture.text(panel, "pending_sales_count_text"),
              "1 venda(s) armazenada(s) localmente");

    // s1 was still pending, so the same button sends it now and the warning goes away with it.
    fixture.cloud.refusedSales.clear();
    syncNow->click();
    ASSERT_TRUE(fixture.settled());
    QTest::qWait(20);
    EXPECT_FALSE(fixture.shown(panel, "sync_waiting_items_warning"));
}

TEST(SyncPanelDialog, ExportsShowTheirTextAndImportsReportInTheFeedbackLine)
{
    DialogFixture fixture;
    fixture.saveSale("s1");
    SyncPanelDialog panel(fixture.tree, [&] { return fixture.panelNow; });
    panel.show();
    fixture.child<QToolButton>(panel, "sync_advanced_toggle")->click();
    EXPECT_TRUE(fixture.shown(panel, "export_json_button"));

    fixture.child<QPushButton>(panel, "export_json_button")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.shown(panel, "exported_content_preview"); }));
    auto *preview = fixture.child<LargeTextView>(panel, "exported_content_preview");
    EXPECT_TRUE(preview->text().contains("\"id\": \"s1\""));
    // The preview's height is bounded however long the export is, so the text cannot push the
    // dialog's other parts away.
    EXPECT_LE(preview->height(), 120);
    EXPECT_EQ(fixture.text(panel, "sync_feedback_text"),
              "Vendas exportadas em formato JSON com sucesso!");
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_preview.png"));
    // Everything is selected so that the dark picture also shows the selection's colours.
    preview->selectAll();
    ApplicationTheme::apply(AppTheme::darkTheme());
    EXPECT_TRUE(saveScreenshot(panel, "sync_panel_preview_dark.png"));
    // The theme belongs to the whole application, so it is put back before the test goes on.
    ApplicationTheme::apply(AppTheme::lightTheme());
    // The same preview is already visible with the JSON text, so the wait below looks for the CSV
    // header; waiting for visibility would end at once.
    fixture.child<QPushButton>(panel, "export_csv_button")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return preview->text().startsWith("ID;Data;Status;Subtotal"); }));

    // What is pasted into the import dialog, and the feedback line it leaves.
    const std::vector<std::pair<QString, QString>> pastes = {
        {"   ", "Vendas exportadas em formato CSV com sucesso!"},
        {"{\"items\": []}",
         translated("ERROR_SYNC_FAILED") + ": " + translated("ERROR_SYNC_FILE_FORMAT_INVALID")},
        {R"([{"id": "p-9", "name": "Feijão", "price": 7.5}])",
         "1 produto(s) importado(s) com sucesso para o catálogo local!"},
    };
    // The order of the rows matters, as they share one panel. The blank paste imports nothing and
    // must leave the line of the CSV export above; the object with an empty list is an error; the
    // array with one product is imported.
    for (const auto &[paste, feedback] : pastes) {
        SCOPED_TRACE(paste.toStdString());
        fixture.child<QPushButton>(panel, "import_catalog_button")->click();
        QDialog *ask = nullptr;
        // The dialog is a child of the panel and is looked for repeatedly, as it need not exist as
        // soon as the click returns.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (ask = panel.findChild<QDialog *>("import_json_dialog")) != nullptr; }));
        ask->findChild<QPlainTextEdit *>("import_json_input")->setPlainText(paste);
        ask->findChild<QPushButton *>("confirm_import_button")->click();
        // For the blank paste the expected line is there already and the next wait would succeed
        // at once, so this gives a wrong change time to appear.
        QTest::qWait(30);
        // Waiting for the first 20 characters, such as "Vendas exportadas em", is enough to see
        // which line arrived. The exact comparison below then reports any difference in the rest.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return fixture.text(panel, "sync_feedback_text").startsWith(feedback.left(20));
        }));
        EXPECT_EQ(fixture.text(panel, "sync_feedback_text"), feedback);
        // Removes the finished dialog so that the next row cannot find it in place of its own.
        // Deleting null is harmless if it is already gone.
        delete panel.findChild<QDialog *>("import_json_dialog");
    }
    // The last row succeeded after one that failed, so the tint has to have followed the latest
    // result.
    EXPECT_EQ(fixture.feedbackTint(panel), SyncTint::success);
    EXPECT_TRUE(fixture.catalog.getProductById("p-9").has_value());
}

TEST(SyncDialogs, OnlyAdministratorsOpenThem)
{
    DialogFixture fixture;
    // The role has to change before the dialogs are asked for, as the check is made on the session
    // when they open.
    fixture.operatorSession.bindSalesperson();
    QWidget window;
    window.show();
    awaitTask(SyncPanelDialog::show(fixture.tree, &window));
    awaitTask(SyncSettingsDialog::show(fixture.tree, &window));
    // The window is the parent the dialogs would have had, so finding neither below it means that
    // neither was opened.
    EXPECT_EQ(window.findChild<SyncPanelDialog *>(), nullptr);
    EXPECT_EQ(window.findChild<SyncSettingsDialog *>(), nullptr);
    // The refusal is told in a snack bar on the window. Its presence is checked and not its
    // wording.
    const auto *snack = window.findChild<QLabel *>(QStringLiteral("snack_bar_text"));
    ASSERT_NE(snack, nullptr);
    EXPECT_FALSE(snack->text().isEmpty());
}

TEST(SyncSettingsDialog, SignsInTheCloudAccountAndSetsTheServer)
{
    DialogFixture fixture;
    SyncSettingsDialog dialog(fixture.tree);
    dialog.show();
    EXPECT_EQ(dialog.width(), SyncSettingsDialog::dialogWidth);
    EXPECT_EQ(fixture.text(dialog, "connection_status_text"), "Modo Desconectado / 100% Offline");
    EXPECT_EQ(fixture.text(dialog, "branch_owner_status_text"), "<hidden>");
    // The field exists while its section is closed, which is why the test can fill it in below
    // without opening the section.
    EXPECT_FALSE(fixture.shown(dialog, "api_url_field")) << "the server section starts closed";
    EXPECT_EQ(fixture.child<QLineEdit>(dialog, "sync_password_field")->echoMode(),
              QLineEdit::Password);
    EXPECT_TRUE(saveScreenshot(dialog, "sync_settings_offline.png"));

    auto *url = fixture.child<QLineEdit>(dialog, "api_url_field");
    auto *email = fixture.child<QLineEdit>(dialog, "sync_email_field");
    auto *password = fixture.child<QLineEdit>(dialog, "sync_password_field");
    auto *login = fixture.child<QPushButton>(dialog, "sync_login_button");

    // Plain HTTP to another computer is refused and no credentials leave.
    url->setText("http://api.loja.com.br");
    email->setText(fixture.cloud.account().email);
    password->setText(fixture.cloud.account().password);
    login->click();
    QTest::qWait(20);
    EXPECT_NE(fixture.text(dialog, "sync_auth_error_text"), "<hidden>");
    // The refused address is not kept either: the configuration still holds the default one.
    EXPECT_EQ(fixture.provider().config().baseUrl(), fixtures::defaultSyncBase);
    EXPECT_TRUE(fixture.backend.requestsTo("/api/token/").empty());

    // Without a password only the address is kept.
    url->setText("  " + fixture.base() + "  ");
    // With no password there is nothing to sign in with, so the same button just stores the
    // address, without the blanks typed around it.
    password->clear();
    login->click();
    QTest::qWait(20);
    EXPECT_EQ(fixture.provider().config().baseUrl(), fixture.base());
    EXPECT_TRUE(fixture.backend.requestsTo("/api/token/").empty());

    // The e-mail typed earlier is still in its field, so the password is the one thing wrong in
    // this attempt.
    password->setText("errada");
    login->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.provider().lastError().has_value(); }));
    EXPECT_EQ(fixture.text(dialog, "sync_auth_error_text"), "ERROR_AUTH_INVALID_CREDENTIALS");

    password->setText(fixture.cloud.account().password);
    login->click();
    // The configuration counts as configured once the sign-in has succeeded; the short wait then
    // lets the dialog show it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.provider().config().isConfigured(); }));
    QTest::qWait(20);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fixture.text(dialog, "connection_status_text"), "Conectado à nuvem (Token ativo)");
    EXPECT_EQ(fixture.text(dialog, "branch_owner_status_text"), "Filial: configurada");
    // The message of the failed attempt must not remain beside the success.
    EXPECT_EQ(fixture.text(dialog, "sync_auth_error_text"), "<hidden>");
    EXPECT_EQ(fixture.text(dialog, "snack_bar_text"),
              "Autenticado com sucesso no Pellacorda Cloud!");
    EXPECT_TRUE(saveScreenshot(dialog, "sync_settings_connected.png"));

    // Opened again, it offers the cloud account's e-mail, never a password.
    SyncSettingsDialog again(fixture.tree);
    // The second dialog is never shown: its fields are filled when it is built, from what the
    // first one stored.
    EXPECT_EQ(fixture.child<QLineEdit>(again, "sync_email_field")->text(),
              fixture.cloud.account().email);
    EXPECT_TRUE(fixture.child<QLineEdit>(again, "sync_password_field")->text().isEmpty());
    EXPECT_EQ(fixture.child<QLineEdit>(again, "api_url_field")->text(), fixture.base());
}

} // namespace
} // namespace pellacorda
