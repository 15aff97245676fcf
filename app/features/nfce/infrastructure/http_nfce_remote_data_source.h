#pragma once

#include "features/nfce/domain/nfce_remote_data_source.h"
#include "features/sync/domain/payment_method_ids.h"

#include <chrono>
#include <functional>

namespace pellacorda {

class AuthenticatedHttpClient;

// The NFC-e operations of the backend's REST API:
// - POST "/api/v1/sales/" with "invoice_type": 2 stores the sale and answers its NFC-e;
// - GET "/api/v1/nfe/download/" with `document`, `key` and `branch_owner` gives the DANFE PDF and
//   the XML in Base64;
// - POST "/api/v1/nfce/<id>/cancel/" with the justification cancels an NFC-e at the SEFAZ;
// - GET "/api/v1/config/" gives the branch's NFC-e configuration (404: none yet).
// Every request goes through the shared client (device headers, branch scope, one renewal and
// repeat after a 401) and is bounded as a whole by the time limit. No request is ever sent
// again by this client: an emission whose answer was lost may have been authorised.
class HttpNfceRemoteDataSource : public NfceRemoteDataSource
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 16 * 1024 * 1024;
    // Texts of an answer shown to the user are cut to this many characters.
    static constexpr qsizetype maxShownAnswerText = 200;

    // The payment-method ids the sync learned at its last login (or its built-in ones).
    using PaymentMethodIdsGetter = std::function<PaymentMethodIds()>;

    // `client` is borrowed and outlives the source.
    HttpNfceRemoteDataSource(AuthenticatedHttpClient &client,
                             PaymentMethodIdsGetter paymentMethodIds,
                             std::chrono::milliseconds timeout = defaultTimeout,
                             Clock clock = systemClock());

    // The emission's body, members in their fixed order. A payment without a backend id of its
    // own whose method has none either is refused (validation): it would be sent as another
    // method on a fiscal document.
    nlohmann::ordered_json emissionBody(const Sale &sale) const;

    QCoro::Task<NfceEmissionResponse> emitSaleWithNfce(QString accessToken,
                                                       QString baseUrl,
                                                       std::optional<QString> branchOwnerId,
                                                       Sale sale) override;
    QCoro::Task<NfceDocumentsBase64>
    downloadDocuments(QString accessKey,
                      QString accessToken,
                      QString baseUrl,
                      std::optional<QString> branchOwnerId) override;
    QCoro::Task<NfceCancelResponse> cancelNfce(QString accessToken,
                                               QString baseUrl,
                                               std::optional<QString> branchOwnerId,
                                               QString justification,
                                               QString nfceId) override;
    QCoro::Task<NfceConfig> fetchConfig(QString accessToken,
                                        QString baseUrl,
                                        std::optional<QString> branchOwnerId) override;

private:
    AuthenticatedHttpClient &m_client;
    PaymentMethodIdsGetter m_paymentMethodIds;
    std::chrono::milliseconds m_timeout;
    Clock m_clock; // the authorisation time of an answer that gives none
};

} // namespace pellacorda
