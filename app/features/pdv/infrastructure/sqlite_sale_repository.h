#pragma once

#include "core/utils/clock.h"
#include "features/pdv/domain/sale_repository.h"

namespace SQLite {
class Statement;
}

namespace pellacorda {

class BackgroundReader;
class DatabaseService;
class StatementSource;
class OperatorActivityChecker;
class StockLedger;
struct SalePlan;
struct SaleMovement;

// The sales in `sale`, `sale_item`, `payment` and `sale_receipt_number`, with the kitchen ticket,
// cash movements and stock write-offs the save writes beside them. Each operation is one
// transaction; the save and the cancellation take the write lock before their first read, so
// nothing comes between their checks and their writes.
class SqliteSaleRepository : public SaleRepository
{
public:
    // Without `backgroundReads`, the pending counts are read on the caller's thread.
    SqliteSaleRepository(DatabaseService &database,
                         StockLedger &stock,
                         OperatorActivityChecker &activity,
                         Clock clock = systemClock(),
                         BackgroundReader *backgroundReads = nullptr);

    void saveSaleWithOpenCash(const Sale &sale, const SaleWrite &beforeCommit = {}) override;
    void validateSaleForSave(const Sale &sale) override;
    std::optional<Sale> getSaleById(const QString &id) override;
    QList<Sale> getAllSales() override;
    QList<Sale> getPendingSales() override;
    PendingSaleCounts countPendingSales() override;
    QCoro::Task<PendingSaleCounts> readPendingSaleCounts() override;
    void markSalesAsSynced(const QStringList &ids) override;
    void movePendingSalesToBranch(const QString &fromBranchId, const QString &toBranchId) override;
    bool cancelSaleWithAudit(const QString &saleId, const SaleCancellationAudit &audit) override;
    bool validateCancellation(const QString &saleId, const SaleCancellationAudit &audit) override;
    int repairOpenSessionCancellations() override;

    // The sale's content as a compact JSON text: what a repeated save must match. Audit,
    // cancellation and sync fields and the values the customer snapshot fills take no part.
    static QString fingerprint(const Sale &sale);

private:
    static PendingSaleCounts pendingSaleCountsOf(StatementSource &source);
    // The same, over the sale's map already made.
    static QString fingerprint(const Sale &sale, nlohmann::ordered_json saleMap);
    SalePlan planSave(const Sale &sale);
    void checkAudit(const Sale &sale);
    void writeSale(const Sale &sale, const SalePlan &plan);
    void insertProductionOrder(const Sale &sale, const SalePlan &plan, qint64 receiptNumber);

    // The cancellation's checks; none when the sale is cancelled already.
    std::optional<std::vector<SaleMovement>> checkCancellation(const QString &saleId,
                                                               const SaleCancellationAudit &audit);

    DatabaseService &m_database;
    StockLedger &m_stock;
    OperatorActivityChecker &m_activity;
    Clock m_clock;
    BackgroundReader *m_backgroundReads;
};

// The sales of the rows `query` steps through (a sale's columns with its `receipt_number`), in
// that order, each with its lines and payments and the customer's values it lacks. A row that
// breaks a sale's rules fails the whole call.
QList<Sale> readStoredSales(StatementSource &source, SQLite::Statement &query);

} // namespace pellacorda
