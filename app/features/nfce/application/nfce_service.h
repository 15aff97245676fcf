#pragma once

#include "core/utils/clock.h"
#include "features/nfce/domain/nfce_config.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/domain/sale_invoicing.h"

#include <QMap>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class NfceFileStorage;
class NfceRemoteDataSource;
class NfceRepository;
class Sale;

// The electronic consumer invoice through the backend: its emission with the sale in one request,
// its record, its DANFE and XML, its cancellation within the legal window, and the branch's NFC-e
// configuration. The program never signs or transmits a fiscal document itself.
class NfceService : public SaleInvoicing
{
public:
    NfceService(NfceRemoteDataSource &remote,
                NfceRepository &records,
                NfceFileStorage &files,
                Clock clock = systemClock());

    // The sale's own checks for an NFC-e: no surcharge, every product known to the backend.
    static void validateSaleForEmission(const Sale &sale);

    QCoro::Task<NfceRecord> emitForSale(QString accessToken,
                                        QString baseUrl,
                                        std::optional<QString> branchOwnerId,
                                        Sale sale) override;
    // See NfceRepository::save.
    void persistRecord(const NfceRecord &record) override;
    std::optional<NfceRecord> getBySaleId(const QString &saleId) override;
    QMap<QString, NfceRecord> getBySaleIds(const QStringList &saleIds) override;

    QCoro::Task<NfceDownloadResult> downloadAndOpenDanfe(QString accessToken,
                                                         QString baseUrl,
                                                         std::optional<QString> branchOwnerId,
                                                         NfceRecord record) override;
    QCoro::Task<QString> downloadXml(QString accessToken,
                                     QString baseUrl,
                                     std::optional<QString> branchOwnerId,
                                     NfceRecord record) override;
    QCoro::Task<NfceRecord> cancelForSale(QString accessToken,
                                          QString baseUrl,
                                          std::optional<QString> branchOwnerId,
                                          QString justification,
                                          QString saleId) override;
    QCoro::Task<NfceConfig>
    fetchConfig(QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId);

private:
    NfceRemoteDataSource &m_remote;
    NfceRepository &m_records;
    NfceFileStorage &m_files;
    Clock m_clock;
};

} // namespace pellacorda
