#pragma once

#include "features/catalog/domain/product.h"
#include "features/pdv/domain/sale.h"

#include <QList>
#include <QString>

#include <memory>

namespace pellacorda {

enum class SalesExportFormat { csv, json };

// The text of a sales export built a page of sales at a time, so that the sales need not all be
// held at once: the pages appended in order give the text of their whole list.
class SalesExportText
{
public:
    virtual ~SalesExportText() = default;

    virtual void append(const QList<Sale> &sales) = 0;
    // The whole text; nothing is appended after it.
    virtual QString finish() = 0;
};

// Products in from JSON text (a pasted catalog, the backend's product pages), sales out as text.
class FileExchangePort
{
public:
    virtual ~FileExchangePort() = default;

    // Fails on text it cannot read; the whole text or nothing.
    virtual QList<Product> parseProductsFromJson(const QString &text) const = 0;
    virtual QString exportSalesToCsv(const QList<Sale> &sales) const = 0;
    virtual QString exportSalesToJson(const QList<Sale> &sales) const = 0;
    // An empty export of the format; it touches nothing shared, so any one thread may build it.
    virtual std::unique_ptr<SalesExportText> startSalesExport(SalesExportFormat format) const = 0;
};

} // namespace pellacorda
