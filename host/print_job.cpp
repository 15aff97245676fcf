/*
 * Turns a print job into ESC/POS bytes and passes them to the spooler, or asks the spooler for its
 * queues. Test pages and receipts share the same set-up bytes; a receipt then adds its encoded
 * text, a style reset, the final feed and the cut.
 */
#include "host/print_job.h"

#include "host/code_page_850.h"

#include <initializer_list>
#include <string_view>

namespace pellacorda::host {
namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t gs = 0x1D;
// Goes out without code page conversion, so it must stay plain ASCII.
constexpr std::string_view testPageText = "Pellacorda\nTeste de impressao\n\n\n";

void append(std::vector<std::uint8_t> &bytes, std::initializer_list<std::uint8_t> more)
{
    bytes.insert(bytes.end(), more);
}

// Two-byte ESC/POS parameters go low byte first: 575 is sent as 63, 2, since 2 * 256 + 63 = 575.
std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t highByte(std::int32_t value)
{
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Motion units of 1/203 inch, so that dots mean the same on every printer.
void appendMotionUnits(std::vector<std::uint8_t> &bytes)
{
    append(bytes, {gs, 'P', 203, 203});
}

std::vector<std::uint8_t> setUp(const PrintCalibration &calibration)
{
    std::vector<std::uint8_t> bytes = {esc, '@', esc, 't', 2}; // initialise; code page 850
    appendMotionUnits(bytes);
    append(bytes, {gs, 'L', lowByte(calibration.marginDots), highByte(calibration.marginDots)});
    append(bytes, {gs, 'W', lowByte(calibration.areaDots), highByte(calibration.areaDots)});
    // ESC J takes a single byte, so feeds must lie between 0 and 255.
    append(bytes, {esc, 'J', lowByte(calibration.topFeedDots)});
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> PrintJob::bytes() const
{
    std::vector<std::uint8_t> bytes = setUp(calibration);
    if (method == PrintMethod::test) {
        bytes.insert(bytes.end(), testPageText.begin(), testPageText.end());
        return bytes;
    }
    const std::optional<std::vector<std::uint8_t>> body = encodeCodePage850(receiptText);
    // An empty body is refused as well, so no blank receipt is fed and cut.
    if (!body || body->empty())
        return std::nullopt;
    bytes.insert(bytes.end(), body->begin(), body->end());
    // Whatever style the body left behind, the cut comes after a plain, printed last line.
    append(bytes, {esc, '!', 0, gs, '!', 0, esc, 'a', 0, '\n'});
    // Set again because the receipt text may carry commands that changed the units, and the final
    // feed depends on them: 144 dots are about 0.71 inch.
    appendMotionUnits(bytes);
    append(bytes, {esc, 'J', lowByte(calibration.finalFeedDots)});
    append(bytes, {gs, 'V', 66, 0}); // feed to the cutter, partial cut
    return bytes;
}

PrintJobResult runPrintJob(const PrintJob &job, PrintSpooler &spooler)
{
    // Listing needs no document, so it returns before any bytes are built.
    if (job.method == PrintMethod::list) {
        PrinterListing listing = spooler.listPrinters();
        return {std::move(listing.names), listing.errorCode};
    }
    const std::optional<std::vector<std::uint8_t>> bytes = job.bytes();
    if (!bytes)
        return {{}, spooler_error::noUnicodeTranslation};
    return {{}, spooler.printRaw(job.printerName, PrintJob::documentName, *bytes)};
}

} // namespace pellacorda::host
