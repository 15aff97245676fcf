#pragma once

#include "features/pdv/domain/nfce_record.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The stored NFC-e records, one per sale at most. Database errors reach the caller unchanged.
class NfceRepository
{
public:
    virtual ~NfceRepository() = default;

    // Inserts the record. The same record again changes nothing; another record for a sale that
    // has one, or under an id another sale's record holds, is refused with DatabaseError.
    virtual void save(const NfceRecord &record) = 0;
    virtual std::optional<NfceRecord> getBySaleId(const QString &saleId) = 0;
    // Only the sales that have a record; blank and repeated ids are skipped.
    virtual QMap<QString, NfceRecord> getBySaleIds(const QStringList &saleIds) = 0;
    // Sets the paths that are given; a sale without a record changes nothing.
    virtual void updateLocalPaths(const QString &saleId,
                                  const std::optional<QString> &pdfPath,
                                  const std::optional<QString> &xmlPath) = 0;
    // Status cancelled with the justification, the time and, when given, the cancellation XML
    // address.
    virtual void markCancelled(const QString &saleId,
                               TimePoint cancelledAt,
                               const QString &justification,
                               const std::optional<QString> &xmlCancellationUrl) = 0;
};

} // namespace pellacorda
