/*
 * Turns printing calls into jobs and runs them off the window thread. `handle` checks the
 * arguments and answers a refused call at once; an accepted one goes to `start`, which records it
 * in `m_running` under a new id and launches a thread. When the job ends, that thread queues
 * `deliver` back to the window thread, where the entry is joined, removed and answered through
 * `answer`. The map needs no lock because the worker does not touch it.
 */
#include "host/printer_channel.h"

#include "engine/method_channel.h"

#include <QMetaObject>

#include <optional>
#include <system_error>

namespace pellacorda::host {
namespace {

const char *const invalidPrinterCode = "invalid_printer";
const char *const invalidReceiptCode = "invalid_receipt";
const char *const spoolerErrorCode = "spooler_error";

const engine::EncodableValue *entry(const engine::EncodableMap &map, const char *key)
{
    return map.find(engine::EncodableValue(key));
}

// A null pointer, a value of another type and an empty string all give null, so callers need a
// single test. The result points into `value` and is valid only as long as that is.
const std::string *nonEmptyString(const engine::EncodableValue *value)
{
    const auto *text = value ? value->getIf<std::string>() : nullptr;
    return text && !text->empty() ? text : nullptr;
}

// Accepts 1 to `max` inclusive. Zero, a null entry and a value not held as a 32-bit integer all
// give nullopt; with `max` 255, 255 passes and 256 does not.
std::optional<std::int32_t> integerInRange(const engine::EncodableValue *value, std::int32_t max)
{
    const auto *number = value ? value->getIf<std::int32_t>() : nullptr;
    if (!number || *number < 1 || *number > max)
        return std::nullopt;
    return *number;
}

// The receipt job of a "receipt" call, or the message that refuses it.
struct ReceiptCheck
{
    std::optional<PrintJob> job;
    const char *refusal = nullptr;
};

// The first failing check picks the message: name and text, then paper width, then calibration.
ReceiptCheck checkReceipt(const engine::EncodableValue &arguments)
{
    const char *const invalidData = "Dados do cupom inválidos.";
    const auto *map = arguments.getIf<engine::EncodableMap>();
    if (!map)
        return {std::nullopt, invalidData};
    const std::string *printer = nonEmptyString(entry(*map, "name"));
    const std::string *text = nonEmptyString(entry(*map, "text"));
    if (!printer || !text)
        return {std::nullopt, invalidData};
    // The width only has to be a thermal one; A4 documents never reach the printer channel.
    if (const engine::EncodableValue *width = entry(*map, "paperWidthMm")) {
        // 58 and 80 pass, 72 or a non-integer is refused, and a null entry skips the check
        // altogether. The width is not carried into the job.
        const auto *millimetres = width->getIf<std::int32_t>();
        if (!millimetres || (*millimetres != 58 && *millimetres != 80))
            return {std::nullopt, "Largura de papel inválida."};
    }
    const std::optional<std::int32_t> margin = integerInRange(entry(*map, "marginDots"), 65535);
    const std::optional<std::int32_t> area = integerInRange(entry(*map, "areaDots"), 65535);
    const std::optional<std::int32_t> topFeed = integerInRange(entry(*map, "topFeedDots"), 255);
    const std::optional<std::int32_t> finalFeed = integerInRange(entry(*map, "finalFeedDots"), 255);
    if (!margin || !area || !topFeed || !finalFeed)
        return {std::nullopt, "Calibração térmica inválida."};
    return {PrintJob{PrintMethod::receipt, *printer, *text, {*margin, *area, *topFeed, *finalFeed}},
            nullptr};
}

} // namespace

PrinterChannel::PrinterChannel(engine::BinaryMessenger &messenger,
                               std::shared_ptr<PrintSpooler> spooler)
    : m_messenger(messenger), m_spooler(std::move(spooler))
{
    engine::MethodChannel(m_messenger, name)
        .setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResult result) {
            handle(call, result);
        });
}

PrinterChannel::~PrinterChannel()
{
    // The handler captures `this`, so it goes first: no new job can start while the running ones
    // are joined.
    engine::MethodChannel(m_messenger, name).setMethodCallHandler(nullptr);
    // Destroying a joinable std::thread ends the process, and the workers still use `this`.
    // Entries whose delivery is queued but not yet run are joined here too; QObject's destructor
    // then drops those queued events.
    for (auto &[id, job] : m_running)
        job.worker.join();
}

void PrinterChannel::handle(const engine::MethodCall &call, const engine::MethodResult &result)
{
    if (call.method == "list") {
        start(PrintJob{PrintMethod::list, {}, {}, {}}, result);
    } else if (call.method == "test") {
        // The argument of "test" is the printer name itself, not a map.
        const std::string *printer = nonEmptyString(&call.arguments);
        if (!printer) {
            result.error(invalidPrinterCode, "Selecione uma impressora.");
            return;
        }
        start(PrintJob{PrintMethod::test, *printer, {}, {}}, result);
    } else if (call.method == "receipt") {
        ReceiptCheck check = checkReceipt(call.arguments);
        if (!check.job) {
            result.error(invalidReceiptCode, check.refusal);
            return;
        }
        start(std::move(*check.job), result);
    } else {
        result.notImplemented();
    }
}

void PrinterChannel::start(PrintJob job, const engine::MethodResult &result)
{
    const std::uint64_t id = m_nextJobId++;
    // Read before `job` is moved into the thread's closure below.
    const bool listing = job.method == PrintMethod::list;
    // The entry exists before the thread does, and a std::map reference stays valid while other
    // entries come and go.
    auto &running = m_running.emplace(id, RunningJob{result, {}}).first->second;
    try {
        // The worker owns its job and a share of the spooler; it hands back only the outcome.
        running.worker =
            std::thread([this, id, listing, spooler = m_spooler, job = std::move(job)] {
                const PrintJobResult outcome = runPrintJob(job, *spooler);
                QMetaObject::invokeMethod(
                    this, [this, id, outcome, listing] { deliver(id, outcome, listing); },
                    Qt::QueuedConnection);
            });
    } catch (const std::system_error &) {
        // No thread was started, so the entry can be erased without a join. The answer uses the
        // caller's `result`, since the entry's copy is gone.
        m_running.erase(id);
        answer(result, {{}, spooler_error::notEnoughMemory}, listing);
    }
}

void PrinterChannel::deliver(std::uint64_t id, const PrintJobResult &outcome, bool listing)
{
    const auto found = m_running.find(id);
    if (found == m_running.end())
        return;
    // The worker has nothing left to do but return, so joining it here does not block.
    found->second.worker.join();
    // Copied out because the erase below destroys the entry that holds it.
    const engine::MethodResult result = found->second.result;
    m_running.erase(found);
    answer(result, outcome, listing);
}

void PrinterChannel::answer(const engine::MethodResult &result,
                            const PrintJobResult &outcome,
                            bool listing)
{
    // An error code wins over any printer names gathered; code 5 gives a message ending in
    // "Windows: 5".
    if (outcome.errorCode != 0) {
        result.error(spoolerErrorCode,
                     "Erro do spooler do Windows: " + std::to_string(outcome.errorCode));
    } else if (listing) {
        engine::EncodableList names(outcome.printerNames.begin(), outcome.printerNames.end());
        result.success(names);
    } else {
        result.success();
    }
}

} // namespace pellacorda::host
