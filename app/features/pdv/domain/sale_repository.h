#pragma once

#include "features/pdv/domain/sale.h"
#include "features/pdv/domain/sale_cancellation_audit.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <QList>
#include <functional>
#include <optional>

namespace pellacorda {

// The stored sales. A sale enters only through `saveSaleWithOpenCash` and leaves the confirmed
// state only through `cancelSaleWithAudit`; each is one transaction that stores all of its rows
// or none. Refusals are StateErrors (FormatErrors for quantities) with the text for the user.
// The sales waiting for upload (cancelled ones included), and those of them the upload holds back.
struct PendingSaleCounts
{
    int pending = 0;
    int needingPaymentMapping = 0; // `saleNeedsPaymentMapping`
    int cancelled = 0;
    int withSurcharge = 0;
};

class SaleRepository
{
public:
    // A further write the save runs inside its transaction, after the sale's own rows and before
    // the commit (the sale's invoice record); a failure rolls the whole sale back.
    using SaleWrite = std::function<void()>;

    virtual ~SaleRepository() = default;

    // Stores a confirmed sale: its row, receipt number, kitchen ticket, lines, payments, one cash
    // movement per payment that keeps money in the open session, and its stock write-offs. The
    // same sale saved again writes nothing.
    virtual void saveSaleWithOpenCash(const Sale &sale, const SaleWrite &beforeCommit = {}) = 0;
    // The save's checks without writing, so an invoice is asked for only for a sale that will be
    // stored.
    virtual void validateSaleForSave(const Sale &sale) = 0;

    // With receipt number, lines and payments.
    virtual std::optional<Sale> getSaleById(const QString &id) = 0;
    // Newest first, with receipt numbers.
    virtual QList<Sale> getAllSales() = 0;
    // Waiting for upload (cancelled ones included), oldest first, without receipt numbers.
    virtual QList<Sale> getPendingSales() = 0;
    // How many sales wait for upload, and how many of them are held back, counted through the
    // sync state's index without reading the sales: what `getPendingSales` would give.
    virtual PendingSaleCounts countPendingSales() = 0;
    // The same, read away from the caller's thread where the store can: the pending sales of a
    // shop that works offline are its whole history.
    virtual QCoro::Task<PendingSaleCounts> readPendingSaleCounts()
    {
        co_return countPendingSales();
    }
    // Confirmed sales without surcharge among `ids` become synced.
    virtual void markSalesAsSynced(const QStringList &ids) = 0;
    // Sales not yet sent that name `fromBranchId` go to `toBranchId`: the local company has
    // become that branch of the backend.
    virtual void movePendingSalesToBranch(const QString &fromBranchId,
                                          const QString &toBranchId) = 0;

    // Cancels a confirmed sale while the cash session that took its money is open: stock back,
    // one reversal per cash movement, the sale marked with the audit. False when it was
    // cancelled already (nothing written).
    virtual bool cancelSaleWithAudit(const QString &saleId, const SaleCancellationAudit &audit) = 0;
    // The cancellation's checks without writing; false when the sale is cancelled already.
    virtual bool validateCancellation(const QString &saleId,
                                      const SaleCancellationAudit &audit) = 0;
    // Writes the reversals missing for sales cancelled inside the open session; the number of
    // reversal rows written.
    virtual int repairOpenSessionCancellations() = 0;
};

} // namespace pellacorda
