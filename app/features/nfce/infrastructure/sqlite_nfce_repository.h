#pragma once

#include "core/utils/clock.h"
#include "features/nfce/domain/nfce_repository.h"

namespace pellacorda {

class DatabaseService;

// The records in `nfce_document`. Each operation is one statement, so `save` can run inside the
// sale's own transaction.
class SqliteNfceRepository : public NfceRepository
{
public:
    // Ids asked for per query.
    static constexpr qsizetype idsPerQuery = 200;

    explicit SqliteNfceRepository(DatabaseService &database, Clock clock = systemClock());

    void save(const NfceRecord &record) override;
    std::optional<NfceRecord> getBySaleId(const QString &saleId) override;
    QMap<QString, NfceRecord> getBySaleIds(const QStringList &saleIds) override;
    void updateLocalPaths(const QString &saleId,
                          const std::optional<QString> &pdfPath,
                          const std::optional<QString> &xmlPath) override;
    void markCancelled(const QString &saleId,
                       TimePoint cancelledAt,
                       const QString &justification,
                       const std::optional<QString> &xmlCancellationUrl) override;

private:
    DatabaseService &m_database;
    Clock m_clock;
};

} // namespace pellacorda
