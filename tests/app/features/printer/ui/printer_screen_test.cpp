/*
 * Drives the printer settings card as an operator would and checks what it shows, stores and asks
 * of the host. Shared objects go into a provider tree first, then the card is built on that tree
 * and its first listing is awaited before anything is read. A recording host supplies the queues,
 * and the preferences hold the choice. Selecting a queue saves it, and the test button then sends
 * a page to that queue or writes a PDF. Access rights, listing errors and refused saves are
 * covered by changing the session, the host's answer or the preferences file.
 */
#include "features/printer/ui/printer_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/application_theme.h"
#include "core/utils/provider_tree.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/printer/application/printer_controller.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "support/operator_session_fixture.h"
#include "support/pdf_inspection.h"
#include "support/recording_printer_host.h"
#include "support/screenshots.h"
#include "support/test_database.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using engine::EncodableList;
using engine::EncodableMap;

// The card comes after the tree, so it is destroyed first. Both are pointers because some tests
// build several cards in turn on fresh trees.
struct PrinterScreenTest : ::testing::Test
{
    fixtures::RecordingPrinterHost host;
    fixtures::OperatorSessionFixture operators;
    fixtures::TestDatabase database;
    SqliteIssuerRepository issuers{database.service()};
    std::unique_ptr<ProviderTree> tree = std::make_unique<ProviderTree>();
    std::unique_ptr<PrinterSettingsCard> card;

    // The defaults are an administrator and a host that lists one thermal queue and one virtual
    // PDF printer. Other calls, such as a test page, simply succeed.
    PrinterScreenTest()
    {
        operators.bindAdministrator();
        host.answer = [](const engine::MethodCall &call, const engine::MethodResult &result) {
            if (call.method == "list")
                result.success(EncodableList{"EPSON TM-T20", "Microsoft Print to PDF"});
            else
                result.success();
        };
    }

    PreferencesStore &preferences() { return operators.preferences; }

    // The card with the shared objects given so far, once its first listing has ended.
    PrinterScreen &show()
    {
        // The new card is built before the assignment destroys the old one. Tests that also
        // replace the tree reset the card first, so that no card is left on a destroyed tree.
        card = std::make_unique<PrinterSettingsCard>(*tree, host.messenger, preferences());
        card->resize(460, 320);
        card->show();
        settle();
        // The screen is null until an issuer store has been published, so publish() has to run
        // before show().
        return *card->screen();
    }

    // The session is optional so that a test can build the card with no operator at all. The
    // issuer store goes in either way, since without it there is no screen.
    void publish(bool withSession = true)
    {
        tree->addValue<IssuerRepository>(issuers);
        if (withSession)
            tree->addValue(operators.session);
    }

    // The short wait lets queued events start a load before loading() is polled; otherwise the
    // check could pass before the work began. A card without a screen counts as settled. The
    // ASSERT leaves only this function, so a caller carries on after a timeout.
    void settle()
    {
        QTest::qWait(1);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !card->screen() || !card->screen()->controller().loading(); }));
    }

    // Looks the widget up by object name at any depth. A wrong name or type gives null, which the
    // callers dereference without a check.
    template <typename T> T *find(const char *name)
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }
    QString message() { return find<QLabel>("printer_message")->text(); }
    QStringList choices()
    {
        QStringList items;
        auto *combo = find<QComboBox>("printer_choice");
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    // Setting the index from code does not emit activated, which Qt keeps for user actions, so it
    // is emitted by hand. A text that is not in the list gives index -1.
    void choose(const QString &text)
    {
        auto *combo = find<QComboBox>("printer_choice");
        const int index = combo->findText(text);
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        settle();
    }
    // click() does nothing on a disabled button, so a queue or the PDF choice must be selected
    // first.
    void clickTest()
    {
        find<QPushButton>("printer_test")->click();
        settle();
    }
};

// Nothing is published, so the card must stay empty and must not ask for queues either.
TEST_F(PrinterScreenTest, CardNeedsTheIssuerStore)
{
    card = std::make_unique<PrinterSettingsCard>(*tree, host.messenger, preferences());
    EXPECT_EQ(card->screen(), nullptr);
    EXPECT_TRUE(host.calls.empty());
}

// A missing session and a salesperson's session must be refused alike: the message appears, the
// PDF choice is the single entry and the host is not contacted.
TEST_F(PrinterScreenTest, WithoutAdministrationNothingIsListedOrChanged)
{
    for (const bool withSession : {false, true}) {
        SCOPED_TRACE(withSession ? "salesperson" : "no operator session");
        // The card goes before the tree it was built on. Each pass needs a new tree, because the
        // second one publishes a session that the first did without.
        card.reset();
        tree = std::make_unique<ProviderTree>();
        operators.bindSalesperson();
        publish(withSession);
        preferences().setString(QStringLiteral("printer_queue"), PrinterDestination::pdfChoice);
        show();
        EXPECT_EQ(message(),
                  QStringLiteral("Acesso administrativo necessário para configurar a impressora."));
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(choices(), QStringList{QStringLiteral("Gerar PDF")});
        EXPECT_FALSE(find<QPushButton>("printer_test")->isEnabled());
        EXPECT_TRUE(fixtures::saveScreenshot(*card, QStringLiteral("printer_card_refused.png")));

        // The refusal must also hold when the controls are used after opening. This click is not
        // awaited by itself; choose() settles both actions.
        find<QPushButton>("printer_refresh")->click();
        choose(QStringLiteral("Gerar PDF"));
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(preferences().getString(QStringLiteral("printer_queue")),
                  PrinterDestination::pdfChoice);
    }
}

// The host reports two printers, but the virtual PDF one is left out and Gerar PDF comes first.
// With nothing stored, no entry is selected and the placeholder explains the automatic behaviour.
// The test button stays disabled until a choice is saved.
TEST_F(PrinterScreenTest, ListsThermalQueuesAfterThePdfChoice)
{
    publish();
    show();
    EXPECT_EQ(host.methods(), std::vector<std::string>{"list"});
    EXPECT_EQ(choices(), (QStringList{"Gerar PDF", "EPSON TM-T20"}));
    auto *combo = find<QComboBox>("printer_choice");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->placeholderText(),
              QStringLiteral("Automático: gerar PDF se não houver impressora"));
    EXPECT_FALSE(find<QLabel>("printer_empty")->isVisible());
    EXPECT_FALSE(find<QLabel>("printer_message")->isVisible());
    EXPECT_FALSE(find<QPushButton>("printer_test")->isEnabled());
    EXPECT_TRUE(fixtures::saveScreenshot(*card, QStringLiteral("printer_card_listed.png")));

    choose(QStringLiteral("EPSON TM-T20"));
    EXPECT_EQ(message(), QStringLiteral("Impressora salva."));
    EXPECT_EQ(combo->currentText(), QStringLiteral("EPSON TM-T20"));
    EXPECT_EQ(preferences().getString(QStringLiteral("printer_queue")),
              QStringLiteral("EPSON TM-T20"));
    EXPECT_TRUE(find<QPushButton>("printer_test")->isEnabled());
}

// Measures the open list under both themes: each row must be at least as tall as its text and end
// inside the viewport, so no name is cut or needs scrolling.
TEST_F(PrinterScreenTest, TheListOpensTallEnoughForEveryQueueName)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme applies to the whole application, so it is set before the card is built and
        // put back to light after the loop for later tests.
        ApplicationTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        card.reset();
        tree = std::make_unique<ProviderTree>();
        publish();
        show();
        auto *combo = find<QComboBox>("printer_choice");
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The popup may take a few events to appear, and row rectangles mean little before then.
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        const int textHeight = list->fontMetrics().height();
        for (int row = 0; row < combo->count(); ++row) {
            const QRect item = list->visualRect(list->model()->index(row, 0));
            EXPECT_GE(item.height(), textHeight) << "row " << row;
            EXPECT_LE(item.bottom(), list->viewport()->rect().bottom()) << "row " << row;
        }
        combo->hidePopup();
    }
    ApplicationTheme::apply(AppTheme::lightTheme());
}

TEST_F(PrinterScreenTest, ListingProblemsAreExplained)
{
    publish();
    struct Row
    {
        const char *name;
        std::function<void(const engine::MethodResult &)> list;
        const char *stored;
        const char *message;
        bool emptyShown;
    };
    // In the first row the listing works but lacks the stored queue, so the empty notice stays
    // hidden. In the second the listing itself fails, so there are no queues and the notice is
    // shown.
    const std::vector<Row> rows = {
        {"saved queue uninstalled",
         [](const engine::MethodResult &r) { r.success(EncodableList{"EPSON TM-T20"}); }, "Antiga",
         "A impressora salva não está disponível. Selecione outra ou atualize a lista.", false},
        {"spooler refuses the listing",
         [](const engine::MethodResult &r) { r.error("spooler_error", "Erro do spooler"); },
         "__pellacorda_pdf__", "Não foi possível consultar o spooler do Windows. Tente novamente.",
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Refers to the current row, which lives in rows until the test ends. It has to be
        // installed before show(), because building the card triggers the listing.
        host.answer = [&row](const engine::MethodCall &, const engine::MethodResult &r) {
            row.list(r);
        };
        preferences().setString(QStringLiteral("printer_queue"), QString::fromUtf8(row.stored));
        show();
        EXPECT_EQ(message(), QString::fromUtf8(row.message));
        EXPECT_EQ(find<QLabel>("printer_empty")->isVisible(), row.emptyShown);
        EXPECT_TRUE(fixtures::saveScreenshot(
            *card, QStringLiteral("printer_card_%1.png").arg(row.emptyShown ? "empty" : "gone")));
    }
    // Looks at the card of the last row: a stored PDF choice stays selected even though the
    // listing failed, since it needs no queue.
    EXPECT_EQ(find<QComboBox>("printer_choice")->currentText(), QStringLiteral("Gerar PDF"));
}

// Builds the screen without the card, so that a gateway over an unwritable file can be supplied.
// The controller is shared: the screen uses it while the test reads its state.
TEST_F(PrinterScreenTest, RefusedSaveKeepsTheChoice)
{
    publish();
    PreferencesStore unwritable(operators.files.unwritablePath());
    auto controller = std::make_shared<PrinterController>(
        std::make_unique<WindowsPrinterGateway>(host.messenger, unwritable), &operators.session);
    PrinterScreen screen([controller] { return controller; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    auto *combo = screen.findChild<QComboBox *>(QStringLiteral("printer_choice"));
    // Index 1 is the thermal queue, after Gerar PDF at 0. The failed save must undo this visible
    // selection, so the combo is expected back at -1 and the controller without a choice.
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    QTest::qWait(1);
    EXPECT_EQ(controller->message(), QStringLiteral("Não foi possível salvar a impressora."));
    EXPECT_EQ(controller->selected(), std::nullopt);
    EXPECT_EQ(combo->currentIndex(), -1);
}

// Follows one card through three outcomes of the test button: sent to the queue, refused by the
// spooler, and saved as a PDF.
TEST_F(PrinterScreenTest, TestPageGoesToTheQueueOrToAPdf)
{
    Issuer issuer;
    issuer.id = QStringLiteral("loja-1");
    issuer.name = QStringLiteral("Padaria Central");
    issuer.document = QStringLiteral("11222333000181");
    issuers.saveIssuer(issuer);
    publish();
    preferences().setString(QStringLiteral("printer_queue"), QStringLiteral("EPSON TM-T20"));
    show();
    clickTest();
    // Pins the order of calls, the listing first and then the receipt, which makes calls[1] the
    // print request read next.
    ASSERT_EQ(host.methods(), (std::vector<std::string>{"list", "receipt"}));
    const auto &request = *host.calls[1].arguments.getIf<EncodableMap>();
    // The page shows the saved issuer, its 14 digits punctuated as 11.222.333/0001-81.
    // ThermalEscPos::prepare then encodes it for 80 mm, as the gateway does for receipts.
    const QString page = QStringLiteral("            PADARIA CENTRAL\n"
                                        "        CNPJ: 11.222.333/0001-81\n"
                                        "          TESTE DE IMPRESSAO\n"
                                        "----------------------------------------\n"
                                        "     DOCUMENTO SEM VALOR FISCAL");
    EXPECT_EQ(*request.find("paperWidthMm")->getIf<std::int32_t>(), 80);
    EXPECT_EQ(*request.find("text")->getIf<std::string>(),
              ThermalEscPos::prepare(page, 80).toStdString());
    EXPECT_EQ(message(),
              QStringLiteral("Teste enviado à fila do Windows. Confira se a impressora imprimiu."));

    // From here each call to the host is refused. The queues were already listed, so the button
    // still works and the failure comes from the print request.
    host.answer = [](const engine::MethodCall &, const engine::MethodResult &r) {
        r.error("spooler_error", "Erro do spooler do Windows: 1801");
    };
    clickTest();
    EXPECT_EQ(message(), QStringLiteral("Não foi possível enviar o teste. Verifique a impressora e "
                                        "tente novamente."));

    // Forgets the earlier calls, so the empty list below proves that neither choosing the PDF nor
    // writing it goes through the host, which would still refuse.
    host.calls.clear();
    choose(QStringLiteral("Gerar PDF"));
    clickTest();
    EXPECT_TRUE(host.calls.empty());
    const QString prefix = QStringLiteral("PDF de teste salvo em: ");
    // The path is cut from the message by the length of this prefix, so a different message has to
    // stop the test here.
    ASSERT_TRUE(message().startsWith(prefix));
    const QFileInfo saved(message().mid(prefix.size()));
    EXPECT_TRUE(saved.exists());
    fixtures::keepPdfSample(saved.filePath(), QStringLiteral("teste.pdf"));
    EXPECT_TRUE(saved.fileName().startsWith(QStringLiteral("Teste_")));
    EXPECT_TRUE(saved.absolutePath().endsWith(QStringLiteral("Pellacorda/Comprovantes")));
    EXPECT_TRUE(fixtures::saveScreenshot(*card, QStringLiteral("printer_card_test_pdf.png")));
}

} // namespace
} // namespace pellacorda
