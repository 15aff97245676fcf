/*
 * Tests the printer channel's checks, replies and threading against a fake spooler. A call goes
 * through the local messenger to the channel, which either answers bad arguments itself or runs
 * the job on a worker thread and answers through the window thread's event loop. The fake records
 * calls, thread ids and jobs, and can block workers inside it, which lets the last two tests look
 * at jobs in mid-flight. Those tests have to call hold() before the first job and release() before
 * they wait for an answer or a finished job.
 */
#include "host/printer_channel.h"

#include "engine/local_binary_messenger.h"
#include "support/channel_call.h"
#include "support/hex_bytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellacorda::host {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using fixtures::callChannel;
using fixtures::ChannelReply;
using fixtures::hex;

// Records what reached it; can hold every call until told to let them go.
class FakeSpooler : public PrintSpooler
{
public:
    struct Job
    {
        std::string printer;
        std::string document;
        std::vector<std::uint8_t> bytes;
    };

    PrinterListing listPrinters() override
    {
        enter();
        return listing;
    }

    // enter() has given the mutex back by the time it returns, so it can be locked again here. The
    // job is recorded even when printError makes the call fail.
    std::uint32_t printRaw(const std::string &printerName,
                           const std::string &documentName,
                           const std::vector<std::uint8_t> &bytes) override
    {
        enter();
        const std::lock_guard lock(m_mutex);
        jobs.push_back({printerName, documentName, bytes});
        return printError;
    }

    // Takes no lock, so it has to be called before any job is started.
    void hold() { m_held = true; }
    // The flag changes under the mutex, so a worker cannot miss the signal between testing it and
    // going to sleep. Several workers may be waiting, hence notify_all after the lock is dropped.
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    // Counts calls as they enter, held ones included, so a test can tell that a worker has arrived
    // before its job is recorded.
    int calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Returns a copy in order of arrival, which need not be the order in which the calls were
    // made.
    std::vector<std::thread::id> threads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

    PrinterListing listing;
    std::uint32_t printError = 0;
    // Public and read without the lock: the tests look at it only after a reply or the channel's
    // destruction shows that the worker is done.
    std::vector<Job> jobs;

private:
    // Counting comes before the wait, otherwise a held call would be invisible to calls(). Waiting
    // frees the mutex, so further workers can enter and the getters still work. The predicate lets
    // a call straight through when nothing is held.
    void enter()
    {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_threads.push_back(std::this_thread::get_id());
        m_released.wait(lock, [this] { return !m_held; });
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    int m_calls = 0;
    std::vector<std::thread::id> m_threads;
};

struct PrinterChannelTest : ::testing::Test
{
    ChannelReply call(const std::string &method, const EncodableValue &arguments = {})
    {
        return callChannel(messenger, PrinterChannel::name, method, arguments);
    }

    engine::LocalBinaryMessenger messenger;
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    // The last member, so it is destroyed first, while messenger and spooler still exist. Held by
    // pointer so that a test can destroy it early; the shared spooler stays readable afterwards.
    std::unique_ptr<PrinterChannel> channel = std::make_unique<PrinterChannel>(messenger, spooler);
};

// Starts from a valid receipt, applies the changes and then drops the removed keys, so a key named
// in both ends up missing. receipt({{"paperWidthMm", 57}}, {"text"}) has a bad width and no text.
EncodableMap receipt(std::initializer_list<EncodableMap::Entry> changes = {},
                     std::initializer_list<const char *> removed = {})
{
    EncodableMap map{{"name", "Balcao"}, {"paperWidthMm", 80}, {"marginDots", 300},
                     {"areaDots", 512},  {"topFeedDots", 10},  {"finalFeedDots", 120},
                     {"text", "OK"}};
    for (const auto &[key, value] : changes)
        map.set(key, value);
    // Removal is done by copying the entries to keep into a new map. Keys are EncodableValues, so
    // each name is wrapped before it is compared.
    EncodableMap kept;
    for (const auto &[key, value] : map) {
        if (std::find_if(removed.begin(), removed.end(), [&](const char *gone) {
                return key == EncodableValue(gone);
            }) == removed.end())
            kept.append(key, value);
    }
    return kept;
}

TEST_F(PrinterChannelTest, BadCallsAreAnsweredAtOnceAndNeverReachTheSpooler)
{
    const std::string invalidData = "Dados do cupom inválidos.";
    const std::string invalidWidth = "Largura de papel inválida.";
    const std::string invalidCalibration = "Calibração térmica inválida.";
    struct Row
    {
        const char *name;
        std::string method;
        EncodableValue arguments;
        std::string code; // empty: not implemented
        std::string message;
    };
    // The rows fix the order of the checks: name and text first, then paper width, then
    // calibration, with only the first failure reported. Types count as much as values, so 80 as a
    // 64-bit integer is refused although the number itself is a valid width. The upper limits
    // match the bytes in the printer command: 65535 is the largest area in two bytes, 255 the
    // largest feed in one.
    const std::vector<Row> rows = {
        {"test without a printer", "test", nullptr, "invalid_printer", "Selecione uma impressora."},
        {"test with an empty name", "test", "", "invalid_printer", "Selecione uma impressora."},
        {"test with a number", "test", 3, "invalid_printer", "Selecione uma impressora."},
        {"receipt that is not a map", "receipt", "OK", "invalid_receipt", invalidData},
        {"receipt without a name", "receipt", receipt({}, {"name"}), "invalid_receipt",
         invalidData},
        {"receipt with a name that is not text", "receipt", receipt({{"name", 7}}),
         "invalid_receipt", invalidData},
        {"receipt with an empty text", "receipt", receipt({{"text", ""}}), "invalid_receipt",
         invalidData},
        {"missing text wins over a bad width", "receipt", receipt({{"paperWidthMm", 57}}, {"text"}),
         "invalid_receipt", invalidData},
        {"paper of 57 mm", "receipt", receipt({{"paperWidthMm", 57}}), "invalid_receipt",
         invalidWidth},
        {"A4 paper is for the PDF path", "receipt", receipt({{"paperWidthMm", 210}}),
         "invalid_receipt", invalidWidth},
        {"width as a 64-bit integer", "receipt", receipt({{"paperWidthMm", std::int64_t(80)}}),
         "invalid_receipt", invalidWidth},
        {"width null", "receipt", receipt({{"paperWidthMm", nullptr}}), "invalid_receipt",
         invalidWidth},
        {"bad width wins over a bad calibration", "receipt",
         receipt({{"paperWidthMm", 57}, {"marginDots", 0}}), "invalid_receipt", invalidWidth},
        {"margin 0 on 80 mm", "receipt", receipt({{"marginDots", 0}}), "invalid_receipt",
         invalidCalibration},
        {"area above 65535", "receipt", receipt({{"areaDots", 65536}}), "invalid_receipt",
         invalidCalibration},
        {"top feed 0", "receipt", receipt({{"topFeedDots", 0}}), "invalid_receipt",
         invalidCalibration},
        {"top feed 256", "receipt", receipt({{"topFeedDots", 256}}), "invalid_receipt",
         invalidCalibration},
        {"final feed missing", "receipt", receipt({}, {"finalFeedDots"}), "invalid_receipt",
         invalidCalibration},
        {"margin as a 64-bit integer", "receipt", receipt({{"marginDots", std::int64_t(300)}}),
         "invalid_receipt", invalidCalibration},
        {"margin as a real number", "receipt", receipt({{"marginDots", 300.0}}), "invalid_receipt",
         invalidCalibration},
        {"unknown method", "cut", nullptr, "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::expectErrorReply(call(row.method, row.arguments), row.code, row.message);
        // No worker may be left behind by a refusal, not even one that would fail later.
        EXPECT_EQ(channel->runningJobCount(), 0u);
    }
    EXPECT_EQ(spooler->calls(), 0);
}

TEST_F(PrinterChannelTest, AcceptedCallsSendOneFramedRawJob)
{
    // The default calibration appears here: margin 32 as 20 00, area 575 as 3F 02 and top feed 32
    // as 20.
    const engine::ByteBuffer testPage =
        fixtures::join({hex("1B 40 1B 74 02 1D 50 CB CB 1D 4C 20 00 1D 57 3F 02 1B 4A 20"),
                        engine::ByteBuffer{'P', 'e', 'l', 'l', 'a', 'c', 'o', 'r',  'd',  'a', '\n',
                                           'T', 'e', 's', 't', 'e', ' ', 'd', 'e',  ' ',  'i', 'm',
                                           'p', 'r', 'e', 's', 's', 'a', 'o', '\n', '\n', '\n'}});
    // Margin 300 is 2C 01, area 512 is 00 02 and top feed 10 is 0A. The text 4F 4B follows, then
    // the closing commands with final feed 120 as 78 and the cut 1D 56 42 00.
    const engine::ByteBuffer okReceipt =
        hex("1B 40 1B 74 02 1D 50 CB CB 1D 4C 2C 01 1D 57 00 02 1B 4A 0A 4F 4B 1B 21 00 1D 21 00 "
            "1B 61 00 0A 1D 50 CB CB 1B 4A 78 1D 56 42 00");
    struct Row
    {
        const char *name;
        std::string method;
        EncodableValue arguments;
        std::string printer;
        engine::ByteBuffer bytes;
    };
    // A paper width may be left out, though null is refused above, and 58 gives the same bytes as
    // 80: the calibration alone sets the layout. In the last row 65535 becomes FF FF, area 1
    // becomes 01 00 and feed 255 becomes FF, the largest values that fit their fields.
    const std::vector<Row> rows = {
        {"test page with the default calibration and no cut", "test", "Cozinha 1", "Cozinha 1",
         testPage},
        {"receipt with its calibration", "receipt", receipt(), "Balcao", okReceipt},
        {"receipt without a paper width", "receipt", receipt({}, {"paperWidthMm"}), "Balcao",
         okReceipt},
        {"receipt of 58 mm", "receipt", receipt({{"paperWidthMm", 58}}), "Balcao", okReceipt},
        {"largest calibration values", "receipt",
         receipt({{"marginDots", 65535},
                  {"areaDots", 1},
                  {"topFeedDots", 255},
                  {"finalFeedDots", 1},
                  {"text", "ç"}}),
         "Balcao",
         hex("1B 40 1B 74 02 1D 50 CB CB 1D 4C FF FF 1D 57 01 00 1B 4A FF 87 1B 21 00 1D 21 00 "
             "1B 61 00 0A 1D 50 CB CB 1B 4A 01 1D 56 42 00")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The fake lives through the whole table, so the list is emptied to let the count below
        // apply to one row.
        spooler->jobs.clear();
        // A success reply comes after the worker has left the spooler, so the recorded job can be
        // read at once.
        const ChannelReply reply = call(row.method, row.arguments);
        ASSERT_EQ(reply.kind, ChannelReply::Kind::success) << reply.code;
        EXPECT_TRUE(reply.value.isNull());
        ASSERT_EQ(spooler->jobs.size(), 1u);
        EXPECT_EQ(spooler->jobs[0].printer, row.printer);
        EXPECT_EQ(spooler->jobs[0].document, "Pellacorda - impressao");
        EXPECT_EQ(spooler->jobs[0].bytes, row.bytes);
    }
}

TEST_F(PrinterChannelTest, ListAnswersTheQueuesInTheSpoolersOrder)
{
    // The names are out of alphabetical order and include an empty one, so sorting or filtering
    // would show. The argument of list plays no part in the answer.
    spooler->listing = {{"Zebra", "Balcão", ""}, 0};
    const ChannelReply listed = call("list", "ignored");
    ASSERT_EQ(listed.kind, ChannelReply::Kind::success);
    EXPECT_EQ(listed.value, EncodableValue(engine::EncodableList{"Zebra", "Balcão", ""}));

    // Having no queues is a success with an empty list, not an error.
    spooler->listing = {};
    const ChannelReply none = call("list");
    ASSERT_EQ(none.kind, ChannelReply::Kind::success);
    EXPECT_EQ(none.value, EncodableValue(engine::EncodableList{}));
}

TEST_F(PrinterChannelTest, SpoolerFailuresAnswerWithTheWindowsErrorNumber)
{
    struct Row
    {
        const char *name;
        std::string method;
        EncodableValue arguments;
        PrinterListing listing;
        std::uint32_t printError;
        std::string message;
        int spoolerCalls;
    };
    // The call count tells where a failure arose: the euro sign gives 0 because conversion fails
    // before the spooler is asked, the others give 1. The number is printed as unsigned:
    // 0x80070005 reads 2147942405, where a signed 32-bit value would come out as -2147024891.
    const std::vector<Row> rows = {
        {"unknown queue", "test", "Nenhuma", {}, 1801, "Erro do spooler do Windows: 1801", 1},
        {"listing fails", "list", nullptr, {{}, 1722}, 0, "Erro do spooler do Windows: 1722", 1},
        {"character outside code page 850 prints nothing",
         "receipt",
         receipt({{"text", "Total € 10"}}),
         {},
         0,
         "Erro do spooler do Windows: 1113",
         0},
        {"error number above 2^31",
         "test",
         "Balcao",
         {},
         0x80070005u,
         "Erro do spooler do Windows: 2147942405",
         1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The counter keeps growing across rows, so each row compares against its own starting
        // point.
        const int before = spooler->calls();
        // Both results are set while no job is running, since the worker of the next call reads
        // them.
        spooler->listing = row.listing;
        spooler->printError = row.printError;
        fixtures::expectErrorReply(call(row.method, row.arguments), "spooler_error", row.message);
        EXPECT_EQ(spooler->calls() - before, row.spoolerCalls);
    }
}

TEST_F(PrinterChannelTest, EachCallRunsOnAThreadOfItsOwnAndIsAnsweredOnTheWindowThread)
{
    // Comes first, so that no worker can slip through the spooler before the others have arrived.
    spooler->hold();
    std::vector<std::thread::id> answeredOn;
    for (const char *printer : {"A", "B", "C"}) {
        // Calls the method channel directly, because callChannel hands back a finished reply and
        // the three jobs could then not overlap.
        engine::MethodChannel(messenger, PrinterChannel::name)
            .invokeMethod(
                "test", printer,
                {[&](const EncodableValue &) { answeredOn.push_back(std::this_thread::get_id()); },
                 {},
                 {}});
    }
    // Started once for both loops: workers have 10 seconds to arrive, and the answers have to be
    // in by 20 seconds from the same start. A deadline turns a hang into a failed ASSERT.
    QElapsedTimer elapsed;
    elapsed.start();
    // All three wait inside the spooler at once while the window thread goes on turning.
    while (spooler->calls() < 3 && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(spooler->calls(), 3);
    EXPECT_EQ(channel->runningJobCount(), 3u);
    // Events were being processed while the jobs were held, so an answer sent too early would have
    // been seen.
    EXPECT_TRUE(answeredOn.empty());

    // Answers are delivered by this thread's event loop, so it has to keep turning after the
    // release.
    spooler->release();
    while (answeredOn.size() < 3 && elapsed.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(answeredOn.size(), 3u);
    const std::vector<std::thread::id> workers = spooler->threads();
    // Arrival order does not matter here: the check is that no worker is the window thread and
    // that the pairs 0-1, 0-2 and 1-2 all differ.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answeredOn[i], std::this_thread::get_id());
        EXPECT_NE(workers[i], std::this_thread::get_id());
        for (std::size_t j = i + 1; j < 3; ++j)
            EXPECT_NE(workers[i], workers[j]);
    }
    // Each finished thread was joined and released when its answer went out.
    EXPECT_EQ(channel->runningJobCount(), 0u);
}

TEST_F(PrinterChannelTest, ClosingWaitsForRunningJobsAndLeavesThemUnanswered)
{
    spooler->hold();
    const std::string printer = "Balcao";
    bool answered = false;
    engine::MethodChannel(messenger, PrinterChannel::name)
        .invokeMethod("test", printer, {[&](const EncodableValue &) { answered = true; }, {}, {}});
    QElapsedTimer elapsed;
    elapsed.start();
    while (spooler->calls() < 1 && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The job has to be inside the spooler before the channel is destroyed, otherwise the test
    // would not cover a running one.
    ASSERT_EQ(spooler->calls(), 1);

    // Destroying the channel blocks this thread until the job ends, so the release has to come
    // from another one. The 200 ms give the destructor time to start waiting first.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        spooler->release();
    });
    channel.reset();
    // Has to be joined before it goes out of scope, since destroying a joinable std::thread ends
    // the process.
    releaser.join();
    // The job was written before the channel went.
    ASSERT_EQ(spooler->jobs.size(), 1u);
    EXPECT_EQ(spooler->jobs[0].printer, printer);
    // Gives an answer that was still queued the chance to arrive, so that the check below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    // The channel is gone from the messenger too.
    EXPECT_EQ(call("test", printer).kind, ChannelReply::Kind::notImplemented);
}

} // namespace
} // namespace pellacorda::host
