#pragma once

#include "core/utils/clock.h"
#include "features/nfce/domain/nfce_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class Sale;

// The backend's answer to an accepted emission.
struct NfceEmissionResponse
{
    QString remoteSaleId;
    QString nfceId;    // never empty
    QString accessKey; // never empty
    QString series = QStringLiteral("1");
    qint64 number = 0;
    qint64 status = 1;
    std::optional<QString> qrCode;
    TimePoint createdDate{};
    bool createdDateUtc = false; // the answer gave a zone
};

// The DANFE PDF and the XML as the backend sends them, in Base64.
struct NfceDocumentsBase64
{
    std::optional<QString> pdf;
    std::optional<QString> xml;

    bool hasPdf() const { return pdf && !pdf->trimmed().isEmpty(); }
    bool hasXml() const { return xml && !xml->trimmed().isEmpty(); }
};

struct NfceCancelResponse
{
    std::optional<QString> xmlCancellationUrl;
};

// The backend's NFC-e operations. The session's access token, base URL and branch owner come with
// every call; each failure is an NfceException.
class NfceRemoteDataSource
{
public:
    virtual ~NfceRemoteDataSource() = default;

    // Stores the sale at the backend and has its NFC-e issued, in one request that is never
    // repeated.
    virtual QCoro::Task<NfceEmissionResponse> emitSaleWithNfce(QString accessToken,
                                                               QString baseUrl,
                                                               std::optional<QString> branchOwnerId,
                                                               Sale sale) = 0;
    // At least one of the two files.
    virtual QCoro::Task<NfceDocumentsBase64>
    downloadDocuments(QString accessKey,
                      QString accessToken,
                      QString baseUrl,
                      std::optional<QString> branchOwnerId) = 0;
    virtual QCoro::Task<NfceCancelResponse> cancelNfce(QString accessToken,
                                                       QString baseUrl,
                                                       std::optional<QString> branchOwnerId,
                                                       QString justification,
                                                       QString nfceId) = 0;
    // The defaults, marked not found, when the backend has none for the branch.
    virtual QCoro::Task<NfceConfig>
    fetchConfig(QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId) = 0;
};

} // namespace pellacorda
