#include "host/platform/linux/cups_print_spooler.h"

#include <cups/cups.h>

#include <algorithm>

namespace pellacorda::host {
namespace {

std::uint32_t errorNumberOf(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return spooler_error::invalidPrinterName;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return spooler_error::accessDenied;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return spooler_error::serverUnavailable;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return spooler_error::notReady;
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return spooler_error::queueFull;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return spooler_error::invalidDataType;
    default:
        return spooler_error::generalFailure;
    }
}

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// CUPS queue names are printable characters without blanks, "/", "\\", quotes or "#". Anything
// else would change which resource of the scheduler the request addresses, so it never gets there.
bool isQueueName(const std::string &name)
{
    return !name.empty() && name.size() < 128 && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7F && c != '/' && c != '\\' && c != '\'' && c != '"' &&
               c != '#' && c != '?' && c != '%';
    });
}

// A connection of the calling thread's own to the configured scheduler, closed when it goes.
class SchedulerConnection
{
public:
    SchedulerConnection()
        : m_http(httpConnect2(
              cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr))
    {
    }
    ~SchedulerConnection()
    {
        if (m_http)
            httpClose(m_http);
    }
    SchedulerConnection(const SchedulerConnection &) = delete;
    SchedulerConnection &operator=(const SchedulerConnection &) = delete;

    http_t *get() const { return m_http; }

private:
    http_t *m_http;
};

} // namespace

PrinterListing CupsPrintSpooler::listPrinters()
{
    const SchedulerConnection connection;
    if (!connection.get())
        return {{}, spooler_error::serverUnavailable};
    cups_dest_t *destinations = nullptr;
    const int count = cupsGetDests2(connection.get(), &destinations);
    PrinterListing listing;
    if (count == 0 && failed(cupsLastError()) && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        listing.errorCode = errorNumberOf(cupsLastError());
    for (int i = 0; i < count; ++i) {
        // Instances are option presets of a queue listed already, not queues of their own.
        if (!destinations[i].instance)
            listing.names.emplace_back(destinations[i].name);
    }
    cupsFreeDests(count, destinations);
    return listing;
}

std::uint32_t CupsPrintSpooler::printRaw(const std::string &printerName,
                                         const std::string &documentName,
                                         const std::vector<std::uint8_t> &bytes)
{
    if (!isQueueName(printerName))
        return spooler_error::invalidPrinterName;
    const SchedulerConnection connection;
    http_t *http = connection.get();
    if (!http)
        return spooler_error::serverUnavailable;
    const char *queue = printerName.c_str();
    // Creating a job for a queue that does not exist leaves no telling error behind; asking
    // first does.
    cups_dest_t *destination = cupsGetNamedDest(http, queue, nullptr);
    if (!destination)
        return spooler_error::invalidPrinterName;
    cupsFreeDests(1, destination);
    const int job = cupsCreateJob(http, queue, documentName.c_str(), 0, nullptr);
    if (job == 0)
        return errorNumberOf(cupsLastError());
    if (cupsStartDocument(http, queue, job, documentName.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        const std::uint32_t error = errorNumberOf(cupsLastError());
        cupsCancelJob2(http, queue, job, 0);
        return error;
    }
    // One write of the whole job: the printer must never get half a receipt and then a cut.
    const bool written = cupsWriteRequestData(http, reinterpret_cast<const char *>(bytes.data()),
                                              bytes.size()) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http, queue);
    if (!written) {
        cupsCancelJob2(http, queue, job, 0);
        return spooler_error::writeFault;
    }
    return failed(finished) ? errorNumberOf(finished) : 0;
}

} // namespace pellacorda::host
