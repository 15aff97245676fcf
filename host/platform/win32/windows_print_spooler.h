#pragma once

#include "host/print_spooler.h"

namespace pellacorda::host::win32 {

// The Windows print spooler: the local and connected queues, and RAW documents written to them.
class WindowsPrintSpooler : public PrintSpooler
{
public:
    PrinterListing listPrinters() override;
    std::uint32_t printRaw(const std::string &printerName,
                           const std::string &documentName,
                           const std::vector<std::uint8_t> &bytes) override;
};

} // namespace pellacorda::host::win32
