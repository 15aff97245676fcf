#pragma once

#include "features/pdv/domain/production_order.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The kitchen tickets and their print attempts. Two attempts of one ticket never overlap: an
// attempt is claimed before it prints and finished with the attempt count it claimed.
class ProductionOrderRepository
{
public:
    virtual ~ProductionOrderRepository() = default;

    virtual std::optional<ProductionOrder> getBySaleId(const QString &saleId) = 0;
    // The tickets of those sales that have one, in the order of the sales: what getBySaleId
    // reads for each, in one transaction.
    virtual QList<ProductionOrder> getBySaleIds(const QStringList &saleIds) = 0;
    // Starts an attempt: the ticket in state "printing" with its attempt count raised, or none
    // when no attempt may start now (a first copy only from pending with no attempt, a second
    // copy unless an attempt started less than five minutes ago, never for a cancelled sale).
    virtual std::optional<ProductionOrder> claim(const QString &saleId, bool reprint) = 0;
    // Records the end of attempt `attemptCount`; ignored when another attempt owns the ticket.
    // ArgumentError "Estado final da comanda inválido." for a status that does not end one.
    virtual void finish(const QString &saleId,
                        int attemptCount,
                        const std::optional<QString> &error,
                        const std::optional<QString> &pdfPath,
                        const QString &status) = 0;
};

} // namespace pellacorda
