#pragma once

#include "features/catalog/domain/product.h"
#include "features/pdv/domain/sale.h"

#include <QList>
#include <QString>

namespace pellacorda {

// Products in from JSON text (a pasted catalog, the backend's product pages), sales out as text.
class FileExchangePort
{
public:
    virtual ~FileExchangePort() = default;

    // Fails on text it cannot read; the whole text or nothing.
    virtual QList<Product> parseProductsFromJson(const QString &text) const = 0;
    virtual QString exportSalesToCsv(const QList<Sale> &sales) const = 0;
    virtual QString exportSalesToJson(const QList<Sale> &sales) const = 0;
};

} // namespace pellacorda
