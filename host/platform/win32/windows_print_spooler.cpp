#include "host/platform/win32/windows_print_spooler.h"

#include "host/platform/win32/windows_text.h"

#include <windows.h>

#include <winspool.h>

namespace pellacorda::host::win32 {

PrinterListing WindowsPrintSpooler::listPrinters()
{
    constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    PrinterListing listing;
    DWORD needed = 0;
    DWORD count = 0;
    SetLastError(0);
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) {
        listing.errorCode = GetLastError();
        return listing;
    }
    // The buffer holds the entries followed by their strings; it is aligned for the entries.
    std::vector<PRINTER_INFO_4W> buffer(needed / sizeof(PRINTER_INFO_4W) + 1);
    const DWORD size = DWORD(buffer.size() * sizeof(PRINTER_INFO_4W));
    if (!EnumPrintersW(flags, nullptr, 4, reinterpret_cast<BYTE *>(buffer.data()), size, &needed,
                       &count)) {
        listing.errorCode = GetLastError();
        return listing;
    }
    for (DWORD i = 0; i < count; ++i)
        listing.names.push_back(utf8FromWide(buffer[i].pPrinterName));
    return listing;
}

std::uint32_t WindowsPrintSpooler::printRaw(const std::string &printerName,
                                            const std::string &documentName,
                                            const std::vector<std::uint8_t> &bytes)
{
    std::wstring name = wideFromUtf8(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return GetLastError();

    std::wstring document = wideFromUtf8(documentName);
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W info{document.data(), nullptr, dataType};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE *>(&info)) == 0) {
        const DWORD error = GetLastError();
        ClosePrinter(printer);
        return error;
    }
    DWORD error = 0;
    DWORD written = 0;
    // One write of the whole job: the printer must never get half a receipt and then a cut.
    if (!WritePrinter(printer, const_cast<std::uint8_t *>(bytes.data()), DWORD(bytes.size()),
                      &written) ||
        written != bytes.size()) {
        error = GetLastError();
        if (error == 0)
            error = ERROR_WRITE_FAULT;
    }
    // The document is always ended, so the queue never keeps a job that is still open.
    if (!EndDocPrinter(printer) && error == 0)
        error = GetLastError();
    ClosePrinter(printer);
    return error;
}

} // namespace pellacorda::host::win32
