/*
 * Checks what the Windows printer gateway sends over its method channel and how it passes answers
 * back. A recording host stands in for the native side: it keeps each call with its arguments and
 * replies through an answer function that a test can replace. Printing tests compare the request
 * map, while the answer tests feed in results and refusals and look at what the caller gets. The
 * chosen queue lives in a preferences file, and the closing tests combine that choice with the
 * listed queues to decide whether a printer is usable.
 */
#include "features/printer/infrastructure/windows_printer_gateway.h"

#include "core/config/preferences_store.h"
#include "core/network/platform_channel.h"
#include "engine/local_binary_messenger.h"
#include "engine/method_channel.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/styled_receipt_esc_pos.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/preference_files.h"
#include "support/recording_printer_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pellacorda {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The gateway is built from the host's messenger and the preferences, so it is declared last and
// destroyed first.
struct WindowsPrinterGatewayTest : ::testing::Test
{
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    fixtures::RecordingPrinterHost host;
    WindowsPrinterGateway gateway{host.messenger, preferences};
};

// The margin and print area depend on the roll, 24 and 416 dots at 58 mm against 32 and 575 at 80
// mm, while both feeds stay the same. The text must already be prepared for that width when it
// leaves the gateway.
TEST_F(WindowsPrinterGatewayTest, ReceiptRequestCarriesTheCalibrationOfItsWidth)
{
    const QString text = QStringLiteral("LOJA\n-\nPão 1,00");
    for (const auto &[width, margin, area] : {std::tuple{58, 24, 416}, std::tuple{80, 32, 575}}) {
        SCOPED_TRACE(width);
        // Drops the previous width's call, so that exactly one call is expected and calls[0]
        // belongs to this width.
        host.calls.clear();
        fixtures::awaitTask(gateway.printReceipt(QStringLiteral("Caixa 1"), text, width));
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].method, "receipt");
        const EncodableMap expected{{"name", "Caixa 1"},
                                    {"paperWidthMm", width},
                                    {"marginDots", margin},
                                    {"areaDots", area},
                                    {"topFeedDots", 32},
                                    {"finalFeedDots", 144},
                                    {"text", ThermalEscPos::prepare(text, width).toStdString()}};
        // Equality of maps is order-sensitive: the keys come in this order.
        EXPECT_EQ(host.calls[0].arguments, EncodableValue(expected));
    }
}

// 210 and 100 have no thermal calibration, so the gateway must fail on its own side. An empty call
// list proves that the width is checked before the host is contacted.
TEST_F(WindowsPrinterGatewayTest, WidthsThatAreNotThermalRollsSendNothing)
{
    for (int width : {210, 100}) {
        SCOPED_TRACE(width);
        const QString failure = failureOf([&] {
            fixtures::awaitTask(
                gateway.printReceipt(QStringLiteral("Caixa 1"), QStringLiteral("x"), width));
        });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ArgumentError: paperWidthMm")))
            << failure.toStdString();
    }
    EXPECT_TRUE(host.calls.empty());
}

// The caller gives no width: the request itself must carry 80 mm and its 575 dot area. Single keys
// are looked up here, so this test leaves the rest of the map unchecked.
TEST_F(WindowsPrinterGatewayTest, StyledReceiptPrintsAt80Millimetres)
{
    const StyledReceiptDocument document({{.text = QStringLiteral("PEDIDO 7"), .bold = true}});
    fixtures::awaitTask(gateway.printStyledReceipt(QStringLiteral("Cozinha"), document));
    ASSERT_EQ(host.calls.size(), 1u);
    const auto &request = *host.calls[0].arguments.getIf<EncodableMap>();
    EXPECT_EQ(*request.find("paperWidthMm"), EncodableValue(80));
    EXPECT_EQ(*request.find("areaDots"), EncodableValue(575));
    EXPECT_EQ(*request.find("text"),
              EncodableValue(StyledReceiptEscPos::encode(document).toStdString()));
}

// What a call raised, the host's refusals with their code.
template <typename Call> QString outcomeOf(Call &&call)
{
    // Handlers are tried in order, so a channel error is caught here with its code before the
    // general handler can take it. An empty result means that nothing was raised.
    try {
        call();
    } catch (const PlatformChannelError &error) {
        return error.code() + QStringLiteral(": ") + error.message();
    } catch (const std::exception &) {
        // The bare throw raises the current exception again so that failureOf can describe it.
        // That works only inside a handler; elsewhere it would end the program.
        return failureOf([&] { throw; });
    }
    return {};
}

// Runs each answer through both listing and printing. Refusals keep their code and message, a
// missing method becomes a StateError, and a null list counts as no queues instead of an error.
TEST_F(WindowsPrinterGatewayTest, HostAnswersReachTheCallerUnchanged)
{
    // listing holds either the joined queue names or the error text, whereas printing holds just
    // an error and stays empty on success.
    struct Row
    {
        const char *name;
        std::function<void(const engine::MethodResult &)> answer;
        QString listing;
        QString printing;
    };
    const Row rows[] = {
        {"queues in the spooler's order",
         [](const engine::MethodResult &r) {
             r.success(EncodableList{"Térmica", "Balcão"});
         },
         QStringLiteral("Térmica,Balcão"), QString()},
        {"a null list is no queue", [](const engine::MethodResult &r) { r.success(); }, QString(),
         QString()},
        {"the spooler's refusal with its code",
         [](const engine::MethodResult &r) {
             r.error("spooler_error", "Erro do spooler do Windows: 1801");
         },
         QStringLiteral("spooler_error: Erro do spooler do Windows: 1801"),
         QStringLiteral("spooler_error: Erro do spooler do Windows: 1801")},
        {"the channel's own refusal",
         [](const engine::MethodResult &r) {
             r.error("invalid_receipt", "Calibração térmica inválida.");
         },
         QStringLiteral("invalid_receipt: Calibração térmica inválida."),
         QStringLiteral("invalid_receipt: Calibração térmica inválida.")},
        {"a host without the method", [](const engine::MethodResult &r) { r.notImplemented(); },
         QStringLiteral("StateError: Canal de impressão indisponível."),
         QStringLiteral("StateError: Canal de impressão indisponível.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Captures the row by reference, which holds because rows outlives the loop and each pass
        // installs a new answer. Both calls below get the same reply, so in the first row printing
        // receives a list and must still succeed.
        host.answer = [&](const engine::MethodCall &, const engine::MethodResult &r) {
            row.answer(r);
        };
        QStringList printers;
        const QString listing =
            outcomeOf([&] { printers = fixtures::awaitTask(gateway.listPrinters()); });
        // An empty outcome means the listing succeeded, so the names are compared; otherwise the
        // error text is. A null list gives an empty string either way.
        EXPECT_EQ(listing.isEmpty() ? printers.join(QLatin1Char(',')) : listing, row.listing);
        EXPECT_EQ(outcomeOf([&] {
                      fixtures::awaitTask(
                          gateway.printReceipt(QStringLiteral("Térmica"), QStringLiteral("x")));
                  }),
                  row.printing);
    }
}

TEST_F(WindowsPrinterGatewayTest, SelectionIsKeptInThePreferences)
{
    EXPECT_EQ(gateway.loadSelection(), std::nullopt);
    gateway.saveSelection(QStringLiteral("Térmica"));
    // Reads through a second store opened on the same path, which shows that the choice reached
    // the file and not just the memory of the first store.
    EXPECT_EQ(PreferencesStore(preferences.filePath()).getString(QStringLiteral("printer_queue")),
              QStringLiteral("Térmica"));
    EXPECT_EQ(gateway.loadSelection(), QStringLiteral("Térmica"));

    PreferencesStore unwritable(files.unwritablePath());
    WindowsPrinterGateway failing(host.messenger, unwritable);
    EXPECT_EQ(failureOf([&] { failing.saveSelection(PrinterDestination::pdfChoice); }),
              QStringLiteral("StateError: Não foi possível salvar a impressora."));
    // The refused choice is not kept for the rest of the run either.
    EXPECT_EQ(failing.loadSelection(), std::nullopt);
}

// The virtual printers are recognised by name, and the CutePdf row shows that PDF need not be in
// capitals. No value and an empty value are different inputs, yet neither counts as a PDF choice.
TEST(PrinterDestinationTest, PdfChoicesAreNeverPrintedTo)
{
    const std::pair<std::optional<QString>, bool> rows[] = {
        {std::nullopt, false},
        {QStringLiteral("__pellacorda_pdf__"), true},
        {QStringLiteral("Microsoft Print to PDF"), true},
        {QStringLiteral("CutePdf Writer"), true},
        {QStringLiteral("EPSON TM-T20"), false},
        {QString(), false},
    };
    for (const auto &[value, pdf] : rows) {
        SCOPED_TRACE(value.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(PrinterDestination::isPdf(value), pdf);
    }
}

// A selection is usable when it matches a listed queue exactly and is not a PDF printer, even a
// listed one. Letter case counts, and so do surrounding spaces unless trimming is requested.
TEST_F(WindowsPrinterGatewayTest, OnlyAListedThermalQueueIsUsable)
{
    host.answer = [](const engine::MethodCall &, const engine::MethodResult &r) {
        r.success(EncodableList{"EPSON TM-T20", "Microsoft Print to PDF"});
    };
    struct Row
    {
        const char *name;
        std::optional<QString> selection;
        bool trim;
        std::optional<QString> usable;
    };
    // With trimming, " EPSON TM-T20 " yields the name without spaces, so the caller gets the
    // queue's listed name and not the stored text. Two spaces trim to nothing and give no printer.
    const Row rows[] = {
        {"no choice yet", std::nullopt, false, std::nullopt},
        {"empty choice", QString(), false, std::nullopt},
        {"the PDF choice", PrinterDestination::pdfChoice, false, std::nullopt},
        {"a listed virtual PDF printer", QStringLiteral("Microsoft Print to PDF"), false,
         std::nullopt},
        {"a queue that differs only in case", QStringLiteral("epson tm-t20"), false, std::nullopt},
        {"a queue no longer installed", QStringLiteral("Elgin i9"), false, std::nullopt},
        {"a listed queue", QStringLiteral("EPSON TM-T20"), false, QStringLiteral("EPSON TM-T20")},
        {"spaces around it, kept", QStringLiteral(" EPSON TM-T20 "), false, std::nullopt},
        {"spaces around it, trimmed", QStringLiteral(" EPSON TM-T20 "), true,
         QStringLiteral("EPSON TM-T20")},
        {"blank, trimmed", QStringLiteral("  "), true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one preferences file, so the first case removes the key to have no choice at
        // all, which differs from saving an empty one.
        if (row.selection)
            gateway.saveSelection(*row.selection);
        else
            preferences.remove(WindowsPrinterGateway::selectionKey);
        EXPECT_EQ(fixtures::awaitTask(usablePrinter(gateway, row.trim)), row.usable);
    }
}

} // namespace
} // namespace pellacorda
