#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/nfce_record.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class Sale;

// Whether an NFC-e may be issued, and what is missing when not.
struct NfceEligibility
{
    bool allowed = false;
    std::optional<QString> reason{};
};

struct NfceDownloadResult
{
    NfceRecord record; // with the paths now known
    QString pdfPath;
    bool notOpened = false; // saved, but the viewer did not open it
};

// The electronic consumer invoice (NFC-e) of the sales, as the counter and the sales history ask
// for it: its emission with the sale, its record, its DANFE and XML, and its cancellation. Every
// call speaks through the cloud session it is given. Failures are NfceExceptions, but for
// database and file errors, which pass unchanged.
class SaleInvoicing
{
public:
    virtual ~SaleInvoicing() = default;

    // The first rule that applies decides: cloud connection, surcharge, an active issuer in
    // Brazil synced with the cloud, not MEI, fiscal profile, state registry, a valid A1
    // certificate, then the NFC-e configuration and CSC.
    static NfceEligibility evaluateEligibility(bool connected,
                                               const std::optional<Issuer> &issuer,
                                               double surchargeValue = 0,
                                               const Clock &clock = systemClock());

    // Has the backend store the sale and authorise its NFC-e; answers the record, not stored.
    // Only an authorised NFC-e comes back: any other situation the backend answers is refused.
    virtual QCoro::Task<NfceRecord> emitForSale(QString accessToken,
                                                QString baseUrl,
                                                std::optional<QString> branchOwnerId,
                                                Sale sale) = 0;
    // Stores the record. The same record again changes nothing; another record for a sale that
    // has one is refused with DatabaseError.
    virtual void persistRecord(const NfceRecord &record) = 0;
    virtual std::optional<NfceRecord> getBySaleId(const QString &saleId) = 0;
    virtual QMap<QString, NfceRecord> getBySaleIds(const QStringList &saleIds) = 0;

    // The saved DANFE when its file still exists, else downloaded (with the XML), saved and its
    // paths stored; then opened.
    virtual QCoro::Task<NfceDownloadResult>
    downloadAndOpenDanfe(QString accessToken,
                         QString baseUrl,
                         std::optional<QString> branchOwnerId,
                         NfceRecord record) = 0;
    // The saved XML when its file still exists, else downloaded and saved.
    virtual QCoro::Task<QString> downloadXml(QString accessToken,
                                             QString baseUrl,
                                             std::optional<QString> branchOwnerId,
                                             NfceRecord record) = 0;
    // Cancels the sale's NFC-e at the SEFAZ, then records the cancellation. The local checks come
    // first and send nothing.
    virtual QCoro::Task<NfceRecord> cancelForSale(QString accessToken,
                                                  QString baseUrl,
                                                  std::optional<QString> branchOwnerId,
                                                  QString justification,
                                                  QString saleId) = 0;
};

} // namespace pellacorda
