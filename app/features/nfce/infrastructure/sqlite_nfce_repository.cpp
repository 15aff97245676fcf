/*
 * Stores and reads the invoice records of sales in the `nfce_document` table. Each method leases a
 * prepared statement from the database service, binds its values and turns the rows found into
 * records. `save` only adds a row; afterwards `updateLocalPaths` and `markCancelled` change single
 * columns of it, found by the sale id. Both updates pass silently when the sale has no row.
 */
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"

#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"

#include <SQLiteCpp/Statement.h>

#include <QSet>

namespace pellacorda {
namespace {

// The conversion gives UTF-8, the encoding in which SQLite takes bound text.
std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

SqliteNfceRepository::SqliteNfceRepository(DatabaseService &database, Clock clock)
    : m_database(database), m_clock(std::move(clock))
{
}

// Saving the same record twice is harmless: the second call finds an equal row and returns. A
// differing row under the same sale id or record id raises DatabaseError before anything is
// written.
void SqliteNfceRepository::save(const NfceRecord &record)
{
    const nlohmann::ordered_json row = record.toMap();
    {
        // The sale id and the record id can match two different rows, so up to two are read and
        // each must equal the new one. The inner block gives the statement back before the insert.
        StatementLease stored =
            m_database.statement("SELECT * FROM nfce_document WHERE sale_id = ? OR id = ? LIMIT 2");
        stored->bind(1, text(record.saleId()));
        stored->bind(2, text(record.id()));
        bool found = false;
        while (stored->executeStep()) {
            // An invoice of a sale is never replaced by another one: it is a fiscal document.
            if (rowOf(*stored) != row)
                throw DatabaseError(
                    QStringLiteral("A venda %1 já possui outra NFC-e registrada (chave %2).")
                        .arg(record.saleId(), record.accessKey()));
            found = true;
        }
        if (found)
            return;
    }
    insertRow(m_database, "nfce_document", row);
}

std::optional<NfceRecord> SqliteNfceRepository::getBySaleId(const QString &saleId)
{
    StatementLease query =
        m_database.statement("SELECT * FROM nfce_document WHERE sale_id = ? LIMIT 1");
    query->bind(1, text(saleId));
    if (!query->executeStep())
        return std::nullopt;
    return NfceRecord::fromMap(rowOf(*query), m_clock);
}

QMap<QString, NfceRecord> SqliteNfceRepository::getBySaleIds(const QStringList &saleIds)
{
    // Blank and repeated ids are dropped, so each placeholder stands for a distinct id. The ids
    // kept are bound as given, without trimming. Sales that have no invoice are simply absent from
    // the result.
    QStringList ids;
    QSet<QString> seen;
    for (const QString &id : saleIds) {
        if (id.trimmed().isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    QMap<QString, NfceRecord> records;
    // The ids go out in blocks, which bounds the parameters of a statement: 450 ids make three
    // queries of 200, 200 and 50, as `mid` stops at the end of the list.
    for (qsizetype first = 0; first < ids.size(); first += idsPerQuery) {
        const QStringList chunk = ids.mid(first, idsPerQuery);
        QStringList placeholders;
        // Three ids give "?,?,?". Only the number of ids shapes the SQL text; their values are
        // bound below, where SQLite counts parameters from 1.
        placeholders.fill(QStringLiteral("?"), chunk.size());
        StatementLease query =
            m_database.statement(QStringLiteral("SELECT * FROM nfce_document WHERE sale_id IN (%1)")
                                     .arg(placeholders.join(u','))
                                     .toStdString());
        for (qsizetype i = 0; i < chunk.size(); ++i)
            query->bind(int(i + 1), text(chunk.at(i)));
        while (query->executeStep()) {
            const NfceRecord record = NfceRecord::fromMap(rowOf(*query), m_clock);
            records.insert(record.saleId(), record);
        }
    }
    return records;
}

void SqliteNfceRepository::updateLocalPaths(const QString &saleId,
                                            const std::optional<QString> &pdfPath,
                                            const std::optional<QString> &xmlPath)
{
    if (!pdfPath && !xmlPath)
        return;
    // COALESCE keeps the path that is not given.
    StatementLease update =
        m_database.statement("UPDATE nfce_document SET pdf_path = COALESCE(?, pdf_path), "
                             "xml_path = COALESCE(?, xml_path) WHERE sale_id = ?");
    // A parameter left unbound is NULL to SQLite, which makes COALESCE fall back to the stored
    // path. This needs a statement that carries no binding from an earlier use. An empty string is
    // not NULL and would replace the path.
    if (pdfPath)
        update->bind(1, text(*pdfPath));
    if (xmlPath)
        update->bind(2, text(*xmlPath));
    update->bind(3, text(saleId));
    update->exec();
}

void SqliteNfceRepository::markCancelled(const QString &saleId,
                                         TimePoint cancelledAt,
                                         const QString &justification,
                                         const std::optional<QString> &xmlCancellationUrl)
{
    // Status, justification and time change in one statement, so no reader sees a half-cancelled
    // row. A repeated call overwrites these three, but keeps the stored cancellation URL unless a
    // new one is given.
    StatementLease update = m_database.statement(
        "UPDATE nfce_document SET status = 2, cancel_justification = ?, cancelled_at = ?, "
        "xml_cancellation_url = COALESCE(?, xml_cancellation_url) WHERE sale_id = ?");
    update->bind(1, text(justification));
    update->bind(2, text(localIsoTimestamp(cancelledAt)));
    if (xmlCancellationUrl)
        update->bind(3, text(*xmlCancellationUrl));
    update->bind(4, text(saleId));
    update->exec();
}

} // namespace pellacorda
