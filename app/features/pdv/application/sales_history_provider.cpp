/*
 * Keeps the sales history shown on screen and runs the actions on its sales: cancelling,
 * cancelling or downloading the NFC-e, and printing again. A read replaces `m_shown`, and the
 * tickets and NFC-e records of its built rows go into two maps keyed by sale id, which later pages
 * extend. Actions check the operator's permission, work on the stored sale or record, then update
 * the shown row or the maps and notify listeners. Cancelling a sale with an NFC-e goes to the
 * backend first and to the local sale second, because the first step cannot be undone.
 */
#include "features/pdv/application/sales_history_provider.h"

#include "core/domain/errors.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/pdv/application/production_order_service.h"
#include "features/pdv/domain/cancellation_receipt.h"
#include "features/pdv/domain/nfce_error.h"
#include "features/pdv/domain/receipt_printer.h"
#include "features/pdv/domain/sale_invoicing.h"
#include "features/pdv/domain/sale_repository.h"

namespace pellacorda {
namespace {

// How a failure reads, kinds' prefixes included.
QString textOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

SalesHistoryProvider::SalesHistoryProvider(SalesHistoryCollaborators collaborators,
                                           Clock clock,
                                           QObject *parent)
    : ChangeNotifier(parent), m_with(collaborators), m_clock(std::move(clock))
{
}

QCoro::Task<> SalesHistoryProvider::loadSales()
{
    // Raised before any state changes, so a refused operator leaves the list, the error and the
    // loading flag as they were.
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    m_loading = true;
    m_error.reset();
    notifyListeners();
    co_await readShown();
}

QCoro::Task<> SalesHistoryProvider::readShown()
{
    // Numbers each read so that only the newest one may show its result. If a period change starts
    // read 4 and typing starts read 5, read 4 ending last finds 4 != 5 and leaves without touching
    // anything.
    const quint64 read = ++m_latestRead;
    const SalesHistoryQuery query{
        .period = m_periodFilter, .search = m_searchQuery, .now = m_clock()};
    std::optional<SalesHistoryList> found;
    std::optional<QString> failure;
    try {
        found = co_await m_with.history.find(query);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Erro ao carregar vendas: ") +
                  textOf(error).remove(QStringLiteral("Exception: "));
    }
    // The loading flag stays set here on purpose: the newer read is still responsible for clearing
    // it.
    if (read != m_latestRead)
        co_return;
    if (found)
        show(std::move(*found));
    // A successful read keeps an earlier error, such as one from a cancellation; only `loadSales`
    // clears the error before reading. A failed read keeps the rows already shown.
    m_error = failure ? failure : m_error;
    m_loading = false;
    notifyListeners();
}

void SalesHistoryProvider::show(SalesHistoryList sales)
{
    m_shown = std::move(sales);
    // Both maps belong to the previous list, so they are emptied before the rows already built are
    // read. Rows built later arrive through the page observer, which is set again because the list
    // object was just replaced.
    m_tickets.clear();
    m_nfceRecords.clear();
    readExtrasOf(m_shown.built());
    m_shown.setPageObserver([this](const QList<Sale> &page) { readExtrasOf(page); });
}

void SalesHistoryProvider::readExtrasOf(const QList<Sale> &sales)
{
    if (sales.isEmpty())
        return;
    QStringList ids;
    ids.reserve(sales.size());
    for (const Sale &sale : sales)
        ids.append(sale.id());
    // Tickets and NFC-e records are read in separate try blocks, so a failure of one still lets
    // the other show. One query covers the whole page instead of one for each sale.
    try {
        for (ProductionOrder &ticket : m_with.productionOrders.getBySaleIds(ids))
            m_tickets.insert(ticket.saleId(), std::move(ticket));
    } catch (const std::exception &) {
        // The sales show without their ticket actions.
    }
    try {
        const QMap<QString, NfceRecord> records = m_with.nfce.getBySaleIds(ids);
        for (auto record = records.cbegin(); record != records.cend(); ++record)
            m_nfceRecords.insert(record.key(), record.value());
    } catch (const std::exception &) {
        // The sales show without their NFC-e.
    }
}

std::optional<Sale> SalesHistoryProvider::listedSale(const QString &saleId) const
{
    const Sale *listed = m_shown.findBuilt(saleId);
    return listed ? std::optional<Sale>(*listed) : std::nullopt;
}

QCoro::Task<> SalesHistoryProvider::setPeriodFilter(SalesPeriodFilter filter)
{
    // Choosing the filter already in force starts no read.
    if (filter == m_periodFilter)
        co_return;
    m_periodFilter = filter;
    notifyListeners();
    co_await readShown();
}

QCoro::Task<> SalesHistoryProvider::setSearchQuery(QString text)
{
    // Only the trimmed, lower-cased text searches: a blank or a letter's case finds the same.
    const bool sameSearch = text.trimmed().toLower() == m_searchQuery.trimmed().toLower();
    // The text is kept as typed, and moved only after the comparison above has used it. Going from
    // "Ana" to "ana " updates the text and notifies, but starts no read because both search for
    // "ana".
    m_searchQuery = std::move(text);
    // The first search gathers every sale's searched texts: the history shows it is loading.
    if (!sameSearch && !m_searchQuery.trimmed().isEmpty() && !m_with.history.searchIsPrepared())
        m_loading = true;
    notifyListeners();
    if (!sameSearch)
        co_await readShown();
}

std::optional<ProductionOrder> SalesHistoryProvider::productionOrderFor(const QString &saleId) const
{
    const auto found = m_tickets.constFind(saleId);
    if (found == m_tickets.cend())
        return std::nullopt;
    return *found;
}

std::optional<NfceRecord> SalesHistoryProvider::nfceFor(const QString &saleId) const
{
    const auto found = m_nfceRecords.constFind(saleId);
    if (found == m_nfceRecords.cend())
        return std::nullopt;
    return *found;
}

std::optional<NfceRecord> SalesHistoryProvider::recordOf(const QString &saleId)
{
    // The map answers for rows already built; other sales are looked up in the store. Errors of
    // that lookup reach the caller, unlike those in `readExtrasOf`.
    if (std::optional<NfceRecord> listed = nfceFor(saleId))
        return listed;
    return m_with.nfce.getBySaleId(saleId);
}

void SalesHistoryProvider::replaceListed(const Sale &sale)
{
    m_shown.replace(sale);
}

OperationAuthorization
SalesHistoryProvider::consentFor(const QString &saleId,
                                 const std::optional<OperationAuthorization> &authorization,
                                 const std::optional<QString> &reason)
{
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    // A reason given with the call wins over the one carried by the consent, and the validation
    // receives the chosen one. The sale id is passed as the target, which ties the consent to this
    // sale.
    const std::optional<QString> cause =
        reason ? reason : (authorization ? authorization->reason : std::nullopt);
    return m_with.operatorSession.validateAuthorization(AuthorizationAction::cancelSale, saleId,
                                                        authorization, cause);
}

SaleCancellationAudit SalesHistoryProvider::auditOf(const OperationAuthorization &consent) const
{
    // The audit names two people: the authorizer comes from the consent and the operator from the
    // session at this moment. They can be the same person, but without an acting operator no audit
    // is built and the cancellation stops.
    const std::optional<OperatorIdentity> actor = m_with.operatorSession.actor();
    if (!actor)
        throw StateError(QStringLiteral("Operador não identificado para o cancelamento."));
    return SaleCancellationAudit({.authorizerId = consent.authorizerId,
                                  .authorizerName = consent.authorizerName,
                                  .operatorId = actor->userId,
                                  .operatorName = actor->userName,
                                  .reason = consent.reason.value_or(QString()),
                                  .authorizedAt = consent.issuedAt});
}

bool SalesHistoryProvider::checkCancellation(
    const QString &saleId,
    const std::optional<OperationAuthorization> &authorization,
    const std::optional<QString> &reason)
{
    // Goes through the same consent and audit as `cancelSale`, but neither cancels nor consumes
    // the consent, so the same consent can be presented again for the real cancellation.
    const OperationAuthorization consent = consentFor(saleId, authorization, reason);
    return m_with.sales.validateCancellation(saleId, auditOf(consent));
}

QCoro::Task<bool>
SalesHistoryProvider::cancelSale(QString saleId,
                                 std::optional<OperationAuthorization> authorization,
                                 std::optional<QString> reason)
{
    // A second call while one runs returns false without setting an error, so the running
    // cancellation's messages stay untouched.
    if (m_cancelling)
        co_return false;
    m_cancelling = true;
    m_cancellationReceiptMessage.reset();
    notifyListeners();

    bool cancelledNow = false;
    std::optional<Sale> stored;
    try {
        // The consent is consumed only after the store has accepted the cancellation. A refusal by
        // the validation or the store therefore leaves it unconsumed for another try.
        const OperationAuthorization consent = consentFor(saleId, authorization, reason);
        cancelledNow = m_with.sales.cancelSaleWithAudit(saleId, auditOf(consent));
        m_with.operatorSession.consumeAuthorization(consent);
        m_error.reset();
        stored = m_with.sales.getSaleById(saleId);
        // Only a row already built needs replacing. The stored sale is preferred as its base, with
        // the listed one as fallback when the store returns none; the cancel date falls back to
        // the clock in the same way.
        if (const Sale *listed = m_shown.findBuilt(saleId)) {
            const Sale &base = stored ? *stored : *listed;
            const TimePoint cancelDate =
                stored && stored->cancelDate() ? *stored->cancelDate() : m_clock();
            replaceListed(base.copyWith({.cancelDate = cancelDate,
                                         .saleStatus = SaleState::cancelled,
                                         .status = SaleStatus::pendingSync}));
        }
    } catch (const std::exception &failure) {
        m_error = QStringLiteral("Erro ao cancelar venda: ") + textOf(failure);
        m_cancelling = false;
        notifyListeners();
        co_return false;
    }

    // The sale is already cancelled here, so a failing hook only changes the error text and the
    // method still returns true.
    if (m_onSalesChanged) {
        bool refreshed = true;
        try {
            co_await m_onSalesChanged();
        } catch (...) {
            refreshed = false;
        }
        if (!refreshed)
            m_error = QStringLiteral("Venda cancelada; não foi possível atualizar todas as telas.");
    }

    // A receipt needs both a true answer from `cancelSaleWithAudit` and a stored sale that reads
    // as cancelled. When the store answered false, the method still returns true but prints
    // nothing.
    if (cancelledNow && stored && stored->saleStatus() == SaleState::cancelled) {
        std::optional<QString> receipt;
        try {
            receipt = co_await m_with.cancellationReceipts.outputCancellation(*stored);
        } catch (...) {
        }
        // Covers both a thrown output and one that returned no text: either way the user is told
        // that the receipt can be printed again.
        m_cancellationReceiptMessage =
            receipt.value_or(QStringLiteral("Venda cancelada. Não foi possível emitir o "
                                            "comprovante. Use Reimprimir cancelamento."));
    }
    m_cancelling = false;
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> SalesHistoryProvider::cancelNfceSale(
    QString saleId, std::optional<OperationAuthorization> authorization, QString justification)
{
    // Both flags are checked because this path ends in `cancelSale`, which would refuse while
    // another cancellation runs, and by then the NFC-e would already be cancelled at the SEFAZ.
    if (m_cancelling || m_nfceBusy)
        co_return false;
    std::optional<NfceRecord> record;
    std::optional<CloudConnection> cloud;
    try {
        record = recordOf(saleId);
        if (record)
            cloud = m_with.cloudConnection();
    } catch (const std::exception &failure) {
        m_nfceError = m_error = displayTextOf(failure);
        notifyListeners();
        co_return false;
    }
    // Without an NFC-e nothing has to be sent, so the sale is cancelled locally and no cloud
    // connection is needed.
    if (!record)
        co_return co_await cancelSale(saleId, authorization, justification);
    // `cloud` holds a value here, since it is filled whenever a record was found. Being offline
    // stops the whole cancellation, so the sale is not cancelled while its NFC-e stays valid.
    if (cloud->isMissing()) {
        m_nfceError = m_error =
            QStringLiteral("Conecte-se à conta online para cancelar a NFC-e na SEFAZ.");
        notifyListeners();
        co_return false;
    }

    m_nfceBusy = true;
    m_nfceError.reset();
    m_nfceMessage.reset();
    notifyListeners();
    try {
        // The local cancellation's own checks first: once the SEFAZ has cancelled the NFC-e it
        // cannot be taken back, so a consent, operator or cash session that would refuse the
        // sale's cancellation must refuse before anything is sent.
        checkCancellation(saleId, authorization, justification);
        QString token = cloud->authToken.value_or(QString());
        const NfceRecord cancelled = co_await m_with.nfce.cancelForSale(
            std::move(token), cloud->baseUrl, cloud->branchOwnerId, justification, saleId);
        // Stored in the map at once, so the row shows the cancelled NFC-e even if the local
        // cancellation below fails.
        m_nfceRecords.insert(saleId, cancelled);
        m_nfceMessage = QStringLiteral("NFC-e #%1 cancelada na SEFAZ.").arg(cancelled.number());
    } catch (const std::exception &failure) {
        // A failure here ends the method before the local cancellation, so the sale stays as it
        // was. Both error fields get the text.
        m_nfceError = m_error = displayTextOf(failure);
        m_nfceBusy = false;
        notifyListeners();
        co_return false;
    }
    // Released before the local step, which is guarded by `m_cancelling` instead.
    m_nfceBusy = false;
    notifyListeners();

    // Validates the consent a second time and is the step that consumes it. The justification sent
    // to the SEFAZ also becomes the reason in the sale's audit.
    const bool cancelled = co_await cancelSale(saleId, authorization, justification);
    if (cancelled)
        showStoredSyncState(saleId);
    co_return cancelled;
}

void SalesHistoryProvider::showStoredSyncState(const QString &saleId)
{
    // The backend learnt of the cancellation with the NFC-e. The store decides whether the row
    // counts as synced, and the list shows what it decided.
    try {
        // `cancelSale` has just shown the row as pending sync, so the sale is marked and then read
        // again to replace that guess. If either call fails, the row keeps the pending state and
        // the cancellation still counts as done.
        m_with.sales.markSalesAsSynced({saleId});
        if (const std::optional<Sale> stored = m_with.sales.getSaleById(saleId))
            replaceListed(*stored);
    } catch (const std::exception &) {
        return;
    }
    notifyListeners();
}

QCoro::Task<QString> SalesHistoryProvider::downloadNfceXml(QString saleId)
{
    return downloadNfce(std::move(saleId), NfceFile::xml);
}

QCoro::Task<QString> SalesHistoryProvider::downloadNfceDanfe(QString saleId)
{
    return downloadNfce(std::move(saleId), NfceFile::danfe);
}

QCoro::Task<QString> SalesHistoryProvider::downloadNfce(QString saleId, NfceFile file)
{
    // The XML and DANFE downloads share this flag with the NFC-e cancellation, so one NFC-e
    // operation runs at a time. These checks throw before the flag is set, so a refusal has
    // nothing to release.
    if (m_nfceBusy)
        throw StateError(QStringLiteral("Operação de NFC-e já em andamento."));
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    const std::optional<NfceRecord> record = recordOf(saleId);
    if (!record)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Esta venda não possui NFC-e vinculada."));
    const CloudConnection cloud = m_with.cloudConnection();
    if (cloud.isMissing())
        throw NfceException(NfceErrorCode::validation,
                            file == NfceFile::xml
                                ? QStringLiteral("Conecte-se à conta online para baixar o XML "
                                                 "da NFC-e.")
                                : QStringLiteral("Conecte-se à conta online para baixar o DANFE "
                                                 "da NFC-e."));
    m_nfceBusy = true;
    m_nfceMessage.reset();
    m_nfceError.reset();
    notifyListeners();
    std::optional<QString> outcome;
    // The exception is held back until the flag is released and listeners are told, then thrown on
    // to the caller, who gets it in addition to the text in `m_nfceError`.
    std::exception_ptr failure;
    try {
        outcome = co_await fetchNfceFile(file, cloud, *record);
        m_nfceMessage = outcome;
    } catch (const std::exception &error) {
        m_nfceError = displayTextOf(error);
        failure = std::current_exception();
    }
    m_nfceBusy = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
    // Holds a value whenever this line is reached: the fetch either filled it or left a failure
    // that was thrown above.
    co_return *outcome;
}

QCoro::Task<QString>
SalesHistoryProvider::fetchNfceFile(NfceFile file, CloudConnection cloud, NfceRecord record)
{
    const QString token = cloud.authToken.value_or(QString());
    if (file == NfceFile::xml) {
        const QString path =
            co_await m_with.nfce.downloadXml(token, cloud.baseUrl, cloud.branchOwnerId, record);
        // The XML download returns only a path, so the record is read again from the store to pick
        // up what the download may have changed. If none is found, the map keeps its present
        // entry.
        if (std::optional<NfceRecord> stored = m_with.nfce.getBySaleId(record.saleId()))
            m_nfceRecords.insert(record.saleId(), std::move(*stored));
        co_return QStringLiteral("XML da NFC-e salvo em: ") + path;
    }
    const NfceDownloadResult danfe = co_await m_with.nfce.downloadAndOpenDanfe(
        token, cloud.baseUrl, cloud.branchOwnerId, record);
    // The DANFE result brings its record along, so no second read is needed. A file that was saved
    // but not opened is still a success and differs only in the text.
    m_nfceRecords.insert(record.saleId(), danfe.record);
    co_return danfe.notOpened ? QStringLiteral("DANFE PDF salvo em: ") + danfe.pdfPath
                              : QStringLiteral("DANFE PDF aberto (%1).").arg(danfe.pdfPath);
}

QCoro::Task<QString> SalesHistoryProvider::reprint(QString saleId, int paperWidthMm, bool print)
{
    if (m_reprinting)
        throw StateError(QStringLiteral("Uma reimpressão está em andamento."));
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    m_reprinting = true;
    notifyListeners();
    std::optional<QString> outcome;
    std::exception_ptr failure;
    // Failures of the lookup and of the output are both kept until `m_reprinting` is cleared,
    // since a flag left set would block every later reprint. No error text is stored; the caller
    // gets the exception itself.
    try {
        const std::optional<Sale> sale = m_with.sales.getSaleById(saleId);
        if (!sale)
            throw StateError(QStringLiteral("Venda não encontrada."));
        outcome = co_await m_with.receipts.outputSale(*sale, paperWidthMm, print);
    } catch (...) {
        failure = std::current_exception();
    }
    m_reprinting = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
    co_return *outcome;
}

QCoro::Task<> SalesHistoryProvider::reprintProductionOrder(QString saleId)
{
    // The guard is per sale, so tickets of different sales can print at the same time. They share
    // one error and one notice, which the latest start clears.
    if (m_productionPrintingSaleIds.contains(saleId))
        co_return;
    m_productionPrintingSaleIds.insert(saleId);
    m_productionError.reset();
    m_productionNotice.reset();
    notifyListeners();
    try {
        m_with.operatorSession.requirePermission(OperatorPermission::operate);
        const std::optional<ProductionPrintResult> result =
            co_await m_with.productionOrders.send(saleId, true);
        // Only "submitted" counts as success; failed and uncertain results both land in the error
        // with their own message. For a reprint, `send` returns none only when the sale has no
        // ticket, which is what the fallback text says.
        if (result && result->status == QStringLiteral("submitted")) {
            m_productionNotice =
                result->message.isEmpty()
                    ? QStringLiteral("Segunda via da comanda enviada à fila de impressão.")
                    : result->message;
        } else {
            m_productionError = result && !result->message.isEmpty()
                                    ? result->message
                                    : QStringLiteral("Esta venda não possui comanda de produção.");
        }
        // Read again whatever the outcome, because the attempt may have changed the ticket's
        // history even when printing failed.
        if (std::optional<ProductionOrder> ticket = m_with.productionOrders.getBySaleId(saleId))
            m_tickets.insert(saleId, std::move(*ticket));
    } catch (const std::exception &) {
        m_productionError = QStringLiteral("Não foi possível reimprimir a comanda. Confira a "
                                           "impressora e tente novamente pelo histórico.");
    }
    m_productionPrintingSaleIds.remove(saleId);
    notifyListeners();
}

QCoro::Task<QString> SalesHistoryProvider::retryCancellationReceipt(QString saleId)
{
    m_with.operatorSession.requirePermission(OperatorPermission::operate);
    // Uses the stored sale, not the listed row, so a receipt is given only for a cancellation the
    // store really holds. Failures go to the caller, and `m_cancellationReceiptMessage` is left
    // alone.
    const std::optional<Sale> sale = m_with.sales.getSaleById(saleId);
    if (!sale || sale->saleStatus() != SaleState::cancelled)
        throw StateError(QStringLiteral("Comprovante de cancelamento indisponível."));
    co_return co_await m_with.cancellationReceipts.outputCancellation(*sale);
}

} // namespace pellacorda
