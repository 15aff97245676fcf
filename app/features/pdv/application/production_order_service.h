#pragma once

#include "features/pdv/domain/production_order.h"
#include "features/pdv/domain/production_print_result.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <optional>

namespace pellacorda {

class ProductionOrderPrinter;
class ProductionOrderRepository;
class SaleRepository;

// Prints kitchen tickets after the sale is committed: claims an attempt, prints, records how it
// ended. A ticket's trouble never touches its sale; every outcome is a result for the user.
class ProductionOrderService
{
public:
    ProductionOrderService(ProductionOrderPrinter &printer,
                           ProductionOrderRepository &orders,
                           SaleRepository &sales);

    // The first copy (`reprint` false) right after the sale, or a second copy. None when there is
    // nothing to print and nothing to say: the sale has no ticket, or its first copy was claimed
    // already.
    QCoro::Task<std::optional<ProductionPrintResult>> send(QString saleId, bool reprint = false);
    std::optional<ProductionOrder> getBySaleId(const QString &saleId);
    QList<ProductionOrder> getBySaleIds(const QStringList &saleIds);

private:
    QCoro::Task<std::optional<ProductionPrintResult>> sendClaimed(QString saleId, bool reprint);

    ProductionOrderPrinter &m_printer;
    ProductionOrderRepository &m_orders;
    SaleRepository &m_sales;
    QSet<QString> m_sending; // sale ids whose `send` runs
};

} // namespace pellacorda
