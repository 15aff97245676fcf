#pragma once

#include "features/sync/domain/file_exchange_port.h"

namespace pellacorda {

// Products from JSON text and sales to CSV or JSON text. Holds no state; one instance serves all.
class FileExchangeService : public FileExchangePort
{
public:
    // A JSON list of products, or an object holding one under `results` or `products`. Each
    // product may carry its sales data at the top level or in `sellable`. Fails with FormatError
    // for text that is not JSON, "ERROR_SYNC_FILE_FORMAT_INVALID" for another shape, or a price
    // text that is not a number; StateError for an element or `sellable` that is not an object;
    // a product's own refusal as it is.
    QList<Product> parseProductsFromJson(const QString &text) const override;
    // ";"-separated lines under a fixed header, each ended by a line feed; texts that a
    // spreadsheet would run as formulas are defused.
    QString exportSalesToCsv(const QList<Sale> &sales) const override;
    // A JSON list indented by two spaces, one object per sale.
    QString exportSalesToJson(const QList<Sale> &sales) const override;
    std::unique_ptr<SalesExportText> startSalesExport(SalesExportFormat format) const override;
};

} // namespace pellacorda
