#pragma once

#include "core/utils/clock.h"
#include "features/issuer/domain/issuer.h"
#include "features/nfce/domain/nfce_config.h"
#include "features/nfce/domain/nfce_record.h"

#include <QMap>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class NfceFileStorage;
class NfceRemoteDataSource;
class NfceRepository;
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

// The electronic consumer invoice: which branch may issue one, its emission with the sale in one
// request to the backend, its record, its DANFE and XML, and its cancellation within the legal
// window. The program never signs or transmits a fiscal document itself. Failures are
// NfceExceptions, but for database and file errors, which pass unchanged.
class NfceService
{
public:
    NfceService(NfceRemoteDataSource &remote,
                NfceRepository &records,
                NfceFileStorage &files,
                Clock clock = systemClock());

    // The first rule that applies decides: cloud connection, surcharge, an active issuer in
    // Brazil synced with the cloud, not MEI, fiscal profile, state registry, a valid A1
    // certificate, then the NFC-e configuration and CSC.
    static NfceEligibility evaluateEligibility(bool connected,
                                               const std::optional<Issuer> &issuer,
                                               double surchargeValue = 0,
                                               const Clock &clock = systemClock());
    // The sale's own checks for an NFC-e: no surcharge, every product known to the backend.
    static void validateSaleForEmission(const Sale &sale);

    // Has the backend store the sale and authorise its NFC-e; answers the record, not stored.
    // Only an authorised NFC-e comes back: any other situation the backend answers is refused.
    QCoro::Task<NfceRecord> emitForSale(QString accessToken,
                                        QString baseUrl,
                                        std::optional<QString> branchOwnerId,
                                        Sale sale);
    // Stores a record; see NfceRepository::save.
    void persistRecord(const NfceRecord &record);
    std::optional<NfceRecord> getBySaleId(const QString &saleId);
    QMap<QString, NfceRecord> getBySaleIds(const QStringList &saleIds);

    // The saved DANFE when its file still exists, else downloaded (with the XML), saved and its
    // paths stored; then opened.
    QCoro::Task<NfceDownloadResult> downloadAndOpenDanfe(QString accessToken,
                                                         QString baseUrl,
                                                         std::optional<QString> branchOwnerId,
                                                         NfceRecord record);
    // The saved XML when its file still exists, else downloaded and saved.
    QCoro::Task<QString> downloadXml(QString accessToken,
                                     QString baseUrl,
                                     std::optional<QString> branchOwnerId,
                                     NfceRecord record);
    // Cancels the sale's NFC-e at the SEFAZ, then records the cancellation. The local checks come
    // first and send nothing.
    QCoro::Task<NfceRecord> cancelForSale(QString accessToken,
                                          QString baseUrl,
                                          std::optional<QString> branchOwnerId,
                                          QString justification,
                                          QString saleId);
    QCoro::Task<NfceConfig>
    fetchConfig(QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId);

private:
    NfceRemoteDataSource &m_remote;
    NfceRepository &m_records;
    NfceFileStorage &m_files;
    Clock m_clock;
};

} // namespace pellacorda
