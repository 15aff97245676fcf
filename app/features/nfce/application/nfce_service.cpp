/*
 * Carries a sale's NFC-e through its life: issue, document download and cancellation. The remote
 * data source talks to the API, the repository keeps the local records and the file storage holds
 * the PDF and XML. `emitForSale` only returns the record; the caller has to pass it to
 * `persistRecord`, because `cancelForSale` finds the NFC-e through the repository. Rule violations
 * and unusable answers are thrown as `NfceException` with a text for the operator.
 */
#include "features/nfce/application/nfce_service.h"

#include "core/logging/app_logger.h"
#include "features/pdv/domain/nfce_error.h"
#include "features/nfce/domain/nfce_remote_data_source.h"
#include "features/nfce/domain/nfce_repository.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/pdv/domain/sale.h"
#include "features/sync/domain/backend_id.h"

#include <QFileInfo>

namespace pellacorda {
namespace {

const QString logSource = QStringLiteral("NFCE");

constexpr qsizetype minimumJustification = 15;

// False for no path, an empty one, or one whose file has since been deleted, so a stale path leads
// to a new download.
bool fileExists(const std::optional<QString> &path)
{
    return path && !path->isEmpty() && QFileInfo::exists(*path);
}

// A given owner wins even when it is an empty string; only a missing one falls back to the branch
// of the sale.
std::optional<QString> ownerOr(const std::optional<QString> &given, const Sale &sale)
{
    return given ? given : sale.branchOwnerId();
}

} // namespace

NfceService::NfceService(NfceRemoteDataSource &remote,
                         NfceRepository &records,
                         NfceFileStorage &files,
                         Clock clock)
    : m_remote(remote), m_records(records), m_files(files), m_clock(std::move(clock))
{
}

// Throws before anything is sent, so a sale refused here leaves no trace at the backend. The
// surcharge is tested first, and its message hides any problem with the products.
void NfceService::validateSaleForEmission(const Sale &sale)
{
    if (sale.surchargeValue() > 0)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Vendas com acréscimo não podem emitir NFC-e via API."));
    // A product id that is not a UUID means the product is not linked to the backend. All items
    // are checked before throwing, so the message can name products instead of stopping at the
    // first.
    QStringList unlinked;
    for (const SaleItem &item : sale.items()) {
        if (!isValidUuid(item.productId()))
            unlinked.append(item.productName());
    }
    // Names at most two products to keep the message short: with five unlinked ones, only the
    // first two appear.
    if (!unlinked.isEmpty())
        throw NfceException(
            NfceErrorCode::validation,
            QStringLiteral("Sincronize o catálogo antes de emitir NFC-e: produto(s) "
                           "ainda sem vínculo remoto (%1).")
                .arg(unlinked.mid(0, 2).join(QStringLiteral(", "))));
}

// The parameters are taken by value because the coroutine outlives the call that starts it:
// references to the caller's temporaries could dangle after the first suspension.
QCoro::Task<NfceRecord> NfceService::emitForSale(QString accessToken,
                                                 QString baseUrl,
                                                 std::optional<QString> branchOwnerId,
                                                 Sale sale)
{
    validateSaleForEmission(sale);
    AppLogger::instance().info(
        logSource, QStringLiteral("Solicitando emissão de NFC-e via API para venda ") + sale.id());
    std::optional<QString> owner = ownerOr(branchOwnerId, sale);
    const NfceEmissionResponse answer =
        co_await m_remote.emitSaleWithNfce(accessToken, baseUrl, std::move(owner), sale);
    // Any status other than authorized ends in an exception, so no record reaches the caller. The
    // log entry keeps the id and access key, which the exception text does not carry, so the
    // document can still be traced.
    if (answer.status != NfceStatus::authorized) {
        // Only an authorised NFC-e is a fiscal document the sale can carry.
        AppLogger::instance().warning(
            logSource, QStringLiteral("NFC-e %1 (chave %2) retornada na situação %3 para venda "
                                      "%4; não foi autorizada.")
                           .arg(answer.nfceId, answer.accessKey)
                           .arg(answer.status)
                           .arg(sale.id()));
        throw NfceException(NfceErrorCode::unknown,
                            QStringLiteral("A NFC-e não foi autorizada pela SEFAZ (situação %1). "
                                           "Verifique no Pellacorda Web antes de tentar novamente.")
                                .arg(answer.status));
    }
    // The sale id comes from the local sale and the rest from the answer. The local id is the key
    // for later lookups, while `remoteSaleId` is the backend's own.
    const NfceRecord record({.id = answer.nfceId,
                             .saleId = sale.id(),
                             .remoteSaleId = answer.remoteSaleId,
                             .accessKey = answer.accessKey,
                             .series = answer.series,
                             .number = answer.number,
                             .status = answer.status,
                             .qrCode = answer.qrCode,
                             .issuedAt = answer.createdDate,
                             .issuedAtUtc = answer.createdDateUtc});
    AppLogger::instance().info(logSource,
                               QStringLiteral("NFC-e #%1 (série %2) autorizada para venda %3")
                                   .arg(record.number())
                                   .arg(record.series(), sale.id()));
    co_return record;
}

void NfceService::persistRecord(const NfceRecord &record)
{
    m_records.save(record);
}

std::optional<NfceRecord> NfceService::getBySaleId(const QString &saleId)
{
    return m_records.getBySaleId(saleId);
}

QMap<QString, NfceRecord> NfceService::getBySaleIds(const QStringList &saleIds)
{
    return m_records.getBySaleIds(saleIds);
}

// Opens the PDF from disk when its file still exists and downloads it otherwise. Only the PDF
// decides: a missing XML alone does not start a download here.
QCoro::Task<NfceDownloadResult> NfceService::downloadAndOpenDanfe(
    QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId, NfceRecord record)
{
    std::optional<QString> pdfPath = record.pdfPath();
    std::optional<QString> xmlPath = record.xmlPath();
    if (!fileExists(pdfPath)) {
        const QString &accessKey = record.accessKey();
        const NfceDocumentsBase64 documents =
            co_await m_remote.downloadDocuments(accessKey, accessToken, baseUrl, branchOwnerId);
        // Each document is saved only if the answer has it; otherwise the path known so far is
        // kept.
        if (documents.hasPdf())
            pdfPath =
                m_files.saveBase64File(record.accessKey(), *documents.pdf, QStringLiteral("pdf"));
        if (documents.hasXml())
            xmlPath =
                m_files.saveBase64File(record.accessKey(), *documents.xml, QStringLiteral("xml"));
        // Stored before the check for a PDF below, so an XML that did arrive is still recorded
        // when the missing PDF makes this method throw.
        m_records.updateLocalPaths(record.saleId(), pdfPath, xmlPath);
    }
    if (!pdfPath || pdfPath->isEmpty())
        throw NfceException(NfceErrorCode::unknown,
                            QStringLiteral("PDF do DANFE da NFC-e não retornado pela API."));
    // A viewer that does not open is no error: the PDF is on disk, so the result carries its path
    // and a flag that is true when opening failed.
    const bool opened = m_files.openPdf(*pdfPath);
    co_return NfceDownloadResult{record.copyWith({.pdfPath = pdfPath, .xmlPath = xmlPath}),
                                 *pdfPath, !opened};
}

// Returns the local file without a request when it exists. Unlike the PDF method it opens nothing
// and yields just the path.
QCoro::Task<QString> NfceService::downloadXml(QString accessToken,
                                              QString baseUrl,
                                              std::optional<QString> branchOwnerId,
                                              NfceRecord record)
{
    if (fileExists(record.xmlPath()))
        co_return *record.xmlPath();
    const QString &accessKey = record.accessKey();
    const NfceDocumentsBase64 documents =
        co_await m_remote.downloadDocuments(accessKey, accessToken, baseUrl, branchOwnerId);
    if (!documents.hasXml())
        throw NfceException(NfceErrorCode::unknown,
                            QStringLiteral("XML da NFC-e não retornado pela API."));
    const QString xmlPath =
        m_files.saveBase64File(record.accessKey(), *documents.xml, QStringLiteral("xml"));
    // The answer may bring the PDF too, and keeping it can spare a later download. It is written
    // only when the record has no PDF path, so a recorded one is left as it is.
    std::optional<QString> pdfPath = record.pdfPath();
    if (documents.hasPdf() && (!pdfPath || pdfPath->isEmpty()))
        pdfPath = m_files.saveBase64File(record.accessKey(), *documents.pdf, QStringLiteral("pdf"));
    m_records.updateLocalPaths(record.saleId(), pdfPath, xmlPath);
    co_return xmlPath;
}

// The local rules run before the request, from the cheapest to the time limit, and each has its
// own message. The record is marked only after the remote call returns, so a call that throws
// leaves the NFC-e uncancelled in the repository.
QCoro::Task<NfceRecord> NfceService::cancelForSale(QString accessToken,
                                                   QString baseUrl,
                                                   std::optional<QString> branchOwnerId,
                                                   QString justification,
                                                   QString saleId)
{
    const std::optional<NfceRecord> record = m_records.getBySaleId(saleId);
    if (!record)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Esta venda não possui NFC-e vinculada."));
    if (record->status() == NfceStatus::cancelled)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Esta NFC-e já foi cancelada."));
    // Trimmed before counting, so blanks around the text do not help to reach the minimum: 14
    // characters between spaces are refused, 15 are accepted. The trimmed text is also what is
    // sent and stored.
    const QString reason = justification.trimmed();
    if (reason.size() < minimumJustification)
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("A justificativa de cancelamento da NFC-e deve ter no "
                                           "mínimo 15 caracteres."));
    // The window is measured with the injected clock at the moment of the request, not when the
    // operator opened the screen.
    if (!record->canCancelAt(m_clock()))
        throw NfceException(
            NfceErrorCode::cancelWindowExpired,
            QStringLiteral("Prazo legal de 30 minutos para cancelamento da NFC-e expirado."));
    const QString &nfceId = record->id();
    const NfceCancelResponse answer =
        co_await m_remote.cancelNfce(accessToken, baseUrl, branchOwnerId, reason, nfceId);
    // Read again after the answer, so the time is that of the completed cancellation and not of
    // the request. Rounding down to microseconds turns 1.2345678 s into 1.234567 s, and the store
    // and the returned record get the same value.
    const TimePoint cancelledAt = std::chrono::floor<std::chrono::microseconds>(m_clock());
    m_records.markCancelled(saleId, cancelledAt, reason, answer.xmlCancellationUrl);
    AppLogger::instance().info(logSource,
                               QStringLiteral("NFC-e #%1 cancelada na SEFAZ para venda %2")
                                   .arg(record->number())
                                   .arg(saleId));
    // Repeats on the copy read at the start what `markCancelled` was given, so the caller can show
    // the new state without reading the record again.
    co_return record->copyWith({.status = NfceStatus::cancelled,
                                .xmlCancellationUrl = answer.xmlCancellationUrl,
                                .cancelJustification = reason,
                                .cancelledAt = cancelledAt});
}

QCoro::Task<NfceConfig>
NfceService::fetchConfig(QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId)
{
    // Awaited here instead of handing on the inner task, so the parameters in this frame stay
    // alive until the remote call has finished.
    co_return co_await m_remote.fetchConfig(accessToken, baseUrl, branchOwnerId);
}

} // namespace pellacorda
