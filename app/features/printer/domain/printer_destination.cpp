/*
 * Decides whether a receipt can go to paper. A missing, empty or PDF selection ends the check
 * before the gateway is asked for its queues, and anything else must match a listed queue.
 */
#include "features/printer/domain/printer_destination.h"

#include "features/printer/domain/receipt_output_gateway.h"

namespace pellacorda {

bool PrinterDestination::isPdf(const std::optional<QString> &value)
{
    if (!value)
        return false;
    return *value == pdfChoice || value->toLower().contains(QLatin1String("pdf"));
}

// The coroutine keeps only a reference to the gateway, which must outlive the task.
QCoro::Task<std::optional<QString>> usablePrinter(ReceiptOutputGateway &gateway, bool trimSelection)
{
    std::optional<QString> selection = gateway.loadSelection();
    if (selection && trimSelection)
        selection = selection->trimmed();
    if (!selection || selection->isEmpty() || PrinterDestination::isPdf(selection))
        co_return std::nullopt;
    const QStringList printers = co_await gateway.listPrinters();
    if (!printers.contains(*selection, Qt::CaseSensitive))
        co_return std::nullopt;
    co_return selection;
}

} // namespace pellacorda
