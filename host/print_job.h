#pragma once

#include "host/print_spooler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellacorda::host {

// Where the printer puts the text, in printer dots.
struct PrintCalibration
{
    std::int32_t marginDots = 32;
    std::int32_t areaDots = 575;
    std::int32_t topFeedDots = 32;
    std::int32_t finalFeedDots = 144;
};

enum class PrintMethod { list, test, receipt };

// One call of the printer channel, copied out of the call so that the worker thread that runs it
// shares nothing with the window thread.
struct PrintJob
{
    inline static const std::string documentName = "Pellacorda - impressao";

    PrintMethod method = PrintMethod::list;
    std::string printerName; // UTF-8
    std::string receiptText; // UTF-8 with ESC/POS commands as characters
    PrintCalibration calibration;

    // The RAW bytes the spooler receives: printer set-up, the body and, for a receipt, the style
    // reset, final feed and cut. Nothing when the receipt text has a character that code page 850
    // lacks.
    std::optional<std::vector<std::uint8_t>> bytes() const;
};

struct PrintJobResult
{
    std::vector<std::string> printerNames; // filled only for "list"
    std::uint32_t errorCode = 0;           // a Windows error number, 0 = success
};

// Runs the job against the spooler; blocks as long as the spooler does.
PrintJobResult runPrintJob(const PrintJob &job, PrintSpooler &spooler);

} // namespace pellacorda::host
