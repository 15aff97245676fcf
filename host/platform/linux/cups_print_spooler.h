#pragma once

#include "host/print_spooler.h"

namespace pellacorda::host {

// The CUPS scheduler named by the client configuration (`CUPS_SERVER` and friends). Each call
// talks to it over a connection of its own, so calls may run on several threads at once. CUPS
// failures come back as the Windows error numbers of the same kind of failure.
class CupsPrintSpooler : public PrintSpooler
{
public:
    PrinterListing listPrinters() override;
    std::uint32_t printRaw(const std::string &printerName,
                           const std::string &documentName,
                           const std::vector<std::uint8_t> &bytes) override;
};

} // namespace pellacorda::host
