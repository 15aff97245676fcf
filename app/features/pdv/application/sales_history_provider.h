#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/operation_authorization.h"
#include "features/pdv/domain/cloud_connection.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/domain/production_order.h"
#include "features/pdv/domain/sale.h"
#include "features/pdv/domain/sale_cancellation_audit.h"
#include "features/pdv/domain/sales_history_list.h"
#include "features/pdv/domain/sales_history_reader.h"
#include "features/pdv/domain/sales_period_filter.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellacorda {

class CancellationReceiptOutput;
class OperatorSessionProvider;
class ProductionOrderService;
class SaleInvoicing;
class SaleReceiptOutput;
class SaleRepository;

// What the sales history works with, all living as long as it does.
struct SalesHistoryCollaborators
{
    OperatorSessionProvider &operatorSession;
    CancellationReceiptOutput &cancellationReceipts;
    ProductionOrderService &productionOrders;
    SaleReceiptOutput &receipts;
    SaleRepository &sales;
    SalesHistoryReader &history;
    SaleInvoicing &nfce;
    CloudConnectionSource cloudConnection;
};

// The sales history's one state holder: the stored sales of the period and search shown (read a
// page at a time, each page with its kitchen tickets and NFC-e records), and the operations on a
// sale: its cancellation with an administrator's consent (at the SEFAZ first when it has an
// authorised NFC-e), the receipt reprint, the ticket's second copy, the cancellation receipt and
// the NFC-e's DANFE and XML. Made once at start-up; it loads only when asked.
class SalesHistoryProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // Run after each cancellation so the other screens show it; its failure is reported, never
    // undoes the cancellation.
    using SalesChangedHook = std::function<QCoro::Task<>()>;

    explicit SalesHistoryProvider(SalesHistoryCollaborators collaborators,
                                  Clock clock = systemClock(),
                                  QObject *parent = nullptr);

    void setOnSalesChanged(SalesChangedHook hook) { m_onSalesChanged = std::move(hook); }
    TimePoint now() const { return m_clock(); }

    // Reads the sales of the period and search again (newest first), their tickets and NFC-e
    // records, while `isLoading`. The `operate` refusal reaches the caller before anything
    // changes; a failed read keeps the previous list and sets `error`; a failed ticket or NFC-e
    // lookup leaves the sales without their ticket or NFC-e.
    QCoro::Task<> loadSales();

    // The sales of the period that match the search, newest first, as the last read found them.
    const SalesHistoryList &filteredSales() const { return m_shown; }
    // The listed copy of the sale, once its page was read.
    std::optional<Sale> listedSale(const QString &saleId) const;

    SalesPeriodFilter periodFilter() const { return m_periodFilter; }
    // Notifies and reads the period's sales only when the period changes.
    QCoro::Task<> setPeriodFilter(SalesPeriodFilter filter);
    const QString &searchQuery() const { return m_searchQuery; }
    // Keeps the text as typed, notifies, and reads the sales it finds. An answer overtaken by a
    // newer period or search is dropped.
    QCoro::Task<> setSearchQuery(QString text);

    std::optional<ProductionOrder> productionOrderFor(const QString &saleId) const;
    std::optional<NfceRecord> nfceFor(const QString &saleId) const;
    // Sales whose ticket's second copy is being sent from here.
    QSet<QString> productionPrintingSaleIds() const { return m_productionPrintingSaleIds; }

    bool isLoading() const { return m_loading; }
    // The last failed load or cancellation; the screen shows it in place of the table.
    const std::optional<QString> &error() const { return m_error; }
    // Set while a cancellation runs; logging out waits for it.
    bool isCancelling() const { return m_cancelling; }
    const std::optional<QString> &cancellationReceiptMessage() const
    {
        return m_cancellationReceiptMessage;
    }
    bool isReprinting() const { return m_reprinting; }
    const std::optional<QString> &productionError() const { return m_productionError; }
    const std::optional<QString> &productionNotice() const { return m_productionNotice; }
    // Set while an NFC-e is cancelled or its files are fetched.
    bool isNfceBusy() const { return m_nfceBusy; }
    // The outcome of the last NFC-e operation that succeeded, and the failure of the last one.
    const std::optional<QString> &nfceMessage() const { return m_nfceMessage; }
    const std::optional<QString> &nfceError() const { return m_nfceError; }

    // Cancels the sale in the store with the consent (a salesperson's stored one, bound to this
    // sale and reason; an administrator consents himself), then refreshes the other screens and
    // produces the cancellation receipt. False, with `error` set, when anything before the store's
    // commit refused, and at once while another cancellation runs. `reason` defaults to the
    // consent's own.
    QCoro::Task<bool> cancelSale(QString saleId,
                                 std::optional<OperationAuthorization> authorization = std::nullopt,
                                 std::optional<QString> reason = std::nullopt);
    // Every check `cancelSale` makes before it writes, without writing or using the consent up:
    // the permission, the consent for this sale and reason, the acting operator and the store's
    // own refusals (the money in one open session, no reversal yet). Refusals are raised; true
    // when the store would cancel the sale now, false when it is cancelled already.
    bool checkCancellation(const QString &saleId,
                           const std::optional<OperationAuthorization> &authorization,
                           const std::optional<QString> &reason);

    // Cancels the sale's NFC-e at the SEFAZ, then the sale as `cancelSale` does with the
    // justification as its reason; a sale without NFC-e is only cancelled. Everything the local
    // cancellation will check (permission, consent, operator, the store's refusals) is checked
    // before the SEFAZ is asked, so a refusal leaves the NFC-e authorised; it reads in
    // `nfceError` and `error`. False, with nothing done, while a cancellation or an NFC-e
    // operation runs.
    QCoro::Task<bool> cancelNfceSale(QString saleId,
                                     std::optional<OperationAuthorization> authorization,
                                     QString justification);
    // The NFC-e's XML, saved in the NFC-e folder (the saved file when it is still there); the
    // outcome for the operator. StateError "Operação de NFC-e já em andamento." while one runs;
    // NfceException without an NFC-e or a cloud session; a failed fetch also in `nfceError`.
    QCoro::Task<QString> downloadNfceXml(QString saleId);
    // As `downloadNfceXml` for the DANFE PDF, which is then opened.
    QCoro::Task<QString> downloadNfceDanfe(QString saleId);

    // The sale's receipt again: on paper at 58 or 80 mm or as a PDF at 58, 80 or 210 mm. The
    // outcome for the operator; StateError "Uma reimpressão está em andamento." while one runs,
    // "Venda não encontrada." for a sale not stored; the printer's refusals pass on.
    QCoro::Task<QString> reprint(QString saleId, int paperWidthMm, bool print);
    // Sends a second copy of the sale's ticket and keeps the outcome in `productionNotice` or
    // `productionError`; nothing while a second copy of this sale is on its way.
    QCoro::Task<> reprintProductionOrder(QString saleId);
    // The cancellation receipt of a cancelled sale again; StateError "Comprovante de cancelamento
    // indisponível." for a sale not stored as cancelled.
    QCoro::Task<QString> retryCancellationReceipt(QString saleId);

private:
    enum class NfceFile { xml, danfe };

    QCoro::Task<> readShown();
    void show(SalesHistoryList sales);
    void readExtrasOf(const QList<Sale> &sales);
    std::optional<NfceRecord> recordOf(const QString &saleId);
    QCoro::Task<QString> downloadNfce(QString saleId, NfceFile file);
    QCoro::Task<QString> fetchNfceFile(NfceFile file, CloudConnection cloud, NfceRecord record);
    void showStoredSyncState(const QString &saleId);
    void replaceListed(const Sale &sale);
    OperationAuthorization consentFor(const QString &saleId,
                                      const std::optional<OperationAuthorization> &authorization,
                                      const std::optional<QString> &reason);
    SaleCancellationAudit auditOf(const OperationAuthorization &consent) const;

    SalesHistoryCollaborators m_with;
    Clock m_clock;
    SalesChangedHook m_onSalesChanged;

    SalesHistoryList m_shown;
    quint64 m_latestRead = 0; // the read whose answer is shown when it comes
    QHash<QString, ProductionOrder> m_tickets;
    QHash<QString, NfceRecord> m_nfceRecords;
    QSet<QString> m_productionPrintingSaleIds;
    SalesPeriodFilter m_periodFilter = SalesPeriodFilter::today;
    QString m_searchQuery;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_cancelling = false;
    std::optional<QString> m_cancellationReceiptMessage;
    bool m_reprinting = false;
    std::optional<QString> m_productionError;
    std::optional<QString> m_productionNotice;
    bool m_nfceBusy = false;
    std::optional<QString> m_nfceMessage;
    std::optional<QString> m_nfceError;
};

} // namespace pellacorda
