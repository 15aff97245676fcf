#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellacorda::host {

// Windows error numbers. The printer channel reports every spooler failure as one of them, so the
// application reads the same codes on every system; other spoolers map their failures onto them.
namespace spooler_error {
inline constexpr std::uint32_t accessDenied = 5;            // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t notEnoughMemory = 8;         // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t notReady = 21;               // ERROR_NOT_READY
inline constexpr std::uint32_t writeFault = 29;             // ERROR_WRITE_FAULT
inline constexpr std::uint32_t generalFailure = 31;         // ERROR_GEN_FAILURE
inline constexpr std::uint32_t queueFull = 61;              // ERROR_PRINTQ_FULL
inline constexpr std::uint32_t noUnicodeTranslation = 1113; // ERROR_NO_UNICODE_TRANSLATION
inline constexpr std::uint32_t serverUnavailable = 1722;    // RPC_S_SERVER_UNAVAILABLE
inline constexpr std::uint32_t invalidPrinterName = 1801;   // ERROR_INVALID_PRINTER_NAME
inline constexpr std::uint32_t invalidDataType = 1804;      // ERROR_INVALID_DATATYPE
} // namespace spooler_error

// The print queues of the machine, in the spooler's order, or the error that kept them unknown.
struct PrinterListing
{
    std::vector<std::string> names; // UTF-8
    std::uint32_t errorCode = 0;
};

// The system's print spooler. Calls may block for long and run on worker threads, several at
// once, so implementations keep no state between calls.
class PrintSpooler
{
public:
    virtual ~PrintSpooler() = default;

    virtual PrinterListing listPrinters() = 0;
    // Writes `bytes` unchanged as one RAW document to the queue `printerName` (UTF-8); 0 when the
    // spooler accepted the whole job, else the error number.
    virtual std::uint32_t printRaw(const std::string &printerName,
                                   const std::string &documentName,
                                   const std::vector<std::uint8_t> &bytes) = 0;
};

} // namespace pellacorda::host
