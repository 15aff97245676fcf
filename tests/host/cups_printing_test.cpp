/*
 * Prints through the printer channel and the real CUPS spooler and compares what arrives at a
 * capture server standing in for the printer. The fixture starts a private scheduler whose queue
 * points at that server's port; a test then sends a channel call, checks the reply and reads the
 * captured job. Failures are checked from both ends, by the error reply and by the absence of a
 * job. A last test does without the fixture and points CUPS at a socket that does not exist.
 */
#include "host/platform/linux/cups_print_spooler.h"
#include "host/printer_channel.h"

#include "engine/local_binary_messenger.h"
#include "support/channel_call.h"
#include "support/hex_bytes.h"
#include "support/private_cups_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda::host {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using fixtures::callChannel;
using fixtures::ChannelReply;
using fixtures::hex;

// Copies by explicit size, so the zero bytes inside printer commands do not end the array early.
QByteArray bytesOf(const engine::ByteBuffer &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// The printer channel over the real spooler: a private CUPS scheduler with a raw queue to a
// network receipt printer played by the test.
struct CupsPrintingTest : ::testing::Test
{
    // The capture server needs its port before the scheduler starts, because the queue is created
    // with it. start answers with an empty text on success. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_NE(printer.port(), 0);
        const QString failure = cups.start(QString::fromStdString(queue), printer.port());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    ChannelReply call(const std::string &method, const EncodableValue &arguments = {})
    {
        return callChannel(messenger, PrinterChannel::name, method, arguments);
    }

    // Waits before reading, since first() needs a job to be there. Both sides are compared as
    // spaced hex so that a mismatch can be read in the test output.
    void expectOnlyJob(const QByteArray &expected)
    {
        ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog().toStdString();
        EXPECT_EQ(printer.jobs().first().toHex(' ').toStdString(),
                  expected.toHex(' ').toStdString());
        EXPECT_EQ(printer.jobs().size(), 1);
    }

    const std::string queue = "Recibo_Balcao";
    QTemporaryDir folder;
    fixtures::RawCaptureServer printer;
    // Members are built in this order and destroyed in reverse: the folder has to exist before its
    // path is used here, and the messenger further down has to outlive the channel that is built
    // on it.
    fixtures::PrivateCupsServer cups{folder.filePath(QStringLiteral("cups"))};
    engine::LocalBinaryMessenger messenger;
    PrinterChannel channel{messenger, std::make_shared<CupsPrintSpooler>()};
};

TEST_F(CupsPrintingTest, ListReturnsTheQueue)
{
    const ChannelReply reply = call("list");
    ASSERT_EQ(reply.kind, ChannelReply::Kind::success) << reply.message.value_or("");
    EXPECT_EQ(reply.value, EncodableValue(engine::EncodableList{queue}));
}

TEST_F(CupsPrintingTest, ReceiptReachesThePrinterFramedAndInCodePage850)
{
    std::string text = "\x1B"
                       "E\x01"
                       "Pão de queijo\x1B"
                       "E";
    // Added as a single character because a zero inside the literal would end the string when it
    // is built from a pointer.
    text += '\0'; // bold off: command parameters travel as characters
    text += "\nAção é R$ 5,00\n";
    const EncodableMap receipt{{"name", queue},   {"paperWidthMm", 58}, {"marginDots", 300},
                               {"areaDots", 512}, {"topFeedDots", 10},  {"finalFeedDots", 120},
                               {"text", text}};
    // The calibration comes back as little-endian numbers in the expected bytes: margin 300 is
    // 0x012C, sent as 2C 01, area 512 is 00 02, and the feeds 10 and 120 are 0A and 78. In the
    // text ã becomes C6, ç becomes 87 and é becomes 82.
    const ChannelReply reply = call("receipt", receipt);
    ASSERT_EQ(reply.kind, ChannelReply::Kind::success) << reply.message.value_or("");
    expectOnlyJob(bytesOf(
        fixtures::join({hex("1B 40 1B 74 02 1D 50 CB CB 1D 4C 2C 01 1D 57 00 02 1B 4A 0A"),
                        hex("1B 45 01 50 C6 6F 20 64 65 20 71 75 65 69 6A 6F 1B 45 00 0A"),
                        hex("41 87 C6 6F 20 82 20 52 24 20 35 2C 30 30 0A"),
                        hex("1B 21 00 1D 21 00 1B 61 00 0A 1D 50 CB CB 1B 4A 78 1D 56 42 00")})));
}

TEST_F(CupsPrintingTest, TestPageReachesThePrinterWithoutACut)
{
    const ChannelReply reply = call("test", queue);
    ASSERT_EQ(reply.kind, ChannelReply::Kind::success) << reply.message.value_or("");
    // The call gives only a queue name, so the default calibration shows: margin 32 as 20 00, area
    // 575 as 3F 02, top feed 32 as 20. The job stops after its line feeds, without the 1D 56 42 00
    // that ends a receipt.
    expectOnlyJob(bytesOf(hex("1B 40 1B 74 02 1D 50 CB CB 1D 4C 20 00 1D 57 3F 02 1B 4A 20")) +
                  QByteArray("Pellacorda\nTeste de impressao\n\n\n"));
}

TEST_F(CupsPrintingTest, FailuresAnswerWithTheWindowsErrorNumberAndPrintNothing)
{
    struct Row
    {
        const char *name;
        std::string method;
        EncodableValue arguments;
        std::string message;
    };
    // The reply carries Windows error numbers on this platform too. A name with a path in it gets
    // the same 1801 as an unknown queue. The calibration in the last row is valid, which leaves
    // the euro sign as the only cause of 1113.
    const std::vector<Row> rows = {
        {"queue the scheduler does not know", "test", "Nenhuma",
         "Erro do spooler do Windows: 1801"},
        {"name that would address another resource", "test", "../jobs",
         "Erro do spooler do Windows: 1801"},
        {"euro sign", "receipt",
         EncodableMap{{"name", queue},
                      {"marginDots", 32},
                      {"areaDots", 575},
                      {"topFeedDots", 32},
                      {"finalFeedDots", 144},
                      {"text", "Total € 10"}},
         "Erro do spooler do Windows: 1113"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::expectErrorReply(call(row.method, row.arguments), "spooler_error", row.message);
    }
    // A job that does print afterwards is the only one the printer ever got.
    ASSERT_EQ(call("test", queue).kind, ChannelReply::Kind::success);
    // Jobs arrive in the background, so a stray one from the rows above would show up in this
    // count.
    ASSERT_TRUE(printer.waitForJobs(1)) << cups.errorLog().toStdString();
    EXPECT_EQ(printer.jobs().size(), 1);
    EXPECT_TRUE(printer.jobs().first().endsWith("Teste de impressao\n\n\n"));
}

TEST(CupsPrintSpoolerTest, SchedulerThatDoesNotAnswerIsServerUnavailable)
{
    QTemporaryDir folder;
    // Nothing creates this socket, so the connection fails. The variable has to be set before the
    // spooler is asked for anything.
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no.sock"))));
    engine::LocalBinaryMessenger messenger;
    PrinterChannel channel{messenger, std::make_shared<CupsPrintSpooler>()};
    for (const auto &[method, argument] : std::vector<std::pair<std::string, EncodableValue>>{
             {"list", nullptr}, {"test", "Recibo"}}) {
        SCOPED_TRACE(method);
        fixtures::expectErrorReply(callChannel(messenger, PrinterChannel::name, method, argument),
                                   "spooler_error", "Erro do spooler do Windows: 1722");
    }
    // The environment belongs to the whole process, so the setting would reach tests that run
    // later.
    qunsetenv("CUPS_SERVER");
}

} // namespace
} // namespace pellacorda::host
