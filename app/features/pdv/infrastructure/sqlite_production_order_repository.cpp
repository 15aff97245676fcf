/*
 * Keeps one production ticket per sale in `production_order` and a log of its printing attempts in
 * `production_order_attempt`. `claim` moves a ticket to 'printing' and opens an attempt under the
 * next number; `finish` closes both, and only for the number that still holds the ticket. Tickets
 * handed out are the stored JSON payload overlaid with the state columns. Each public method works
 * in one transaction, the lookups included, because reading an old ticket may write the customer's
 * name into it.
 */
#include "features/pdv/infrastructure/sqlite_production_order_repository.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"

#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {
namespace {

const QString lostAttemptMessage =
    QStringLiteral("Envio anterior sem confirmação; retentativa manual após cinco minutos.");

// Payload and state stay apart so that `freezeCustomer` can write the payload back without the
// state columns leaking into the stored JSON.
struct TicketRow
{
    nlohmann::ordered_json payload;
    QString status;
    int attemptCount = 0;
    nlohmann::ordered_json state; // the state columns, null where the column is
};

nlohmann::ordered_json textOrNull(const SQLite::Column &column)
{
    if (column.isNull())
        return nullptr;
    return column.getString();
}

// No value is bound as NULL, which clears whatever the column held.
void bindOptional(SQLite::Statement &statement, int index, const std::optional<QString> &value)
{
    if (value)
        statement.bind(index, value->toStdString());
    else
        statement.bind(index);
}

nlohmann::ordered_json parsePayload(const std::string &text)
{
    // With exceptions turned off, broken JSON yields a discarded value. That is not an object
    // either, so it ends in the same FormatError as valid JSON of another kind.
    nlohmann::ordered_json payload = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!payload.is_object())
        throw FormatError(QStringLiteral("Formato de comanda não reconhecido."));
    return payload;
}

// `ticketRowOf` reads these by offset, `first` to `first + 6`, so the order here and there must
// stay the same.
const std::string ticketColumns =
    "payload, status, attempt_count, printing_started_at, last_printed_at, last_error, pdf_path";

// The ticket's columns, from `first` on in the statement's row.
TicketRow ticketRowOf(SQLite::Statement &query, int first)
{
    TicketRow row;
    row.payload = parsePayload(query.getColumn(first).getString());
    row.status = QString::fromStdString(query.getColumn(first + 1).getString());
    row.attemptCount = query.getColumn(first + 2).getInt();
    row.state = {{"status", row.status.toStdString()},
                 {"attempt_count", row.attemptCount},
                 {"printing_started_at", textOrNull(query.getColumn(first + 3))},
                 {"last_printed_at", textOrNull(query.getColumn(first + 4))},
                 {"last_error", textOrNull(query.getColumn(first + 5))},
                 {"pdf_path", textOrNull(query.getColumn(first + 6))}};
    return row;
}

std::optional<TicketRow> readTicketRow(DatabaseService &database, const QString &saleId)
{
    StatementLease query =
        database.statement("SELECT " + ticketColumns + " FROM production_order WHERE sale_id = ?");
    query->bind(1, saleId.toStdString());
    if (!query->executeStep())
        return std::nullopt;
    return ticketRowOf(*query, 0);
}

// Tickets stored before the payload carried the customer get the sale's, once, and keep it.
void freezeCustomer(DatabaseService &database, const QString &saleId, TicketRow &row)
{
    // The key's presence is the mark, even with a null value: a ticket whose sale named nobody is
    // not looked up again, and later changes to the sale do not reach the ticket.
    if (row.payload.contains("customer_name"))
        return;
    StatementLease sale =
        database.statement("SELECT client_name, customer_name FROM sale WHERE id = ? LIMIT 1");
    sale->bind(1, saleId.toStdString());
    nlohmann::ordered_json customer = nullptr;
    if (sale->executeStep()) {
        // `client_name` is tried before `customer_name`, and a value that is not text, is blank or
        // is the "Consumidor Final" placeholder is passed over. A null `client_name` with
        // "Consumidor Final" as `customer_name` therefore stores null.
        for (int column = 0; column < 2 && customer.is_null(); ++column) {
            if (sale->getColumn(column).getType() != SQLITE_TEXT)
                continue;
            const QString name =
                QString::fromStdString(sale->getColumn(column).getString()).trimmed();
            if (!name.isEmpty() && name != QStringLiteral("Consumidor Final"))
                customer = name.toStdString();
        }
    }
    // The row in memory is changed along with the table, so the `decode` that follows sees the
    // name without a second read.
    row.payload["customer_name"] = customer;
    StatementLease update =
        database.statement("UPDATE production_order SET payload = ? WHERE sale_id = ?");
    update->bind(1, row.payload.dump());
    update->bind(2, saleId.toStdString());
    update->exec();
}

ProductionOrder decode(const TicketRow &row)
{
    // The columns go in last and win over payload keys of the same name, since the updates in
    // `claim` and `finish` change only the columns.
    nlohmann::ordered_json map = row.payload;
    for (const auto &[key, value] : row.state.items())
        map[key] = value;
    return ProductionOrder::fromMap(map);
}

// The states an attempt may end in. 'pending' and 'printing' are left out, so `finish` cannot
// reopen a ticket or leave it claimed.
bool isFinalStatus(const QString &status)
{
    return status == QStringLiteral("submitted") || status == QStringLiteral("failed") ||
           status == QStringLiteral("uncertain") || status == QStringLiteral("pdf_saved");
}

} // namespace

SqliteProductionOrderRepository::SqliteProductionOrderRepository(DatabaseService &database,
                                                                 Clock clock)
    : m_database(database), m_clock(std::move(clock))
{
}

std::optional<ProductionOrder> SqliteProductionOrderRepository::getBySaleId(const QString &saleId)
{
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    std::optional<TicketRow> row = readTicketRow(database, saleId);
    if (!row)
        return std::nullopt;
    freezeCustomer(database, saleId, *row);
    ProductionOrder order = decode(*row);
    // Needed although this is a lookup: it keeps the name `freezeCustomer` may have written. A
    // payload that cannot be decoded throws before this point.
    transaction.commit();
    return order;
}

QList<ProductionOrder> SqliteProductionOrderRepository::getBySaleIds(const QStringList &saleIds)
{
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    // Each sale's ticket is looked up as getBySaleId looks it up, so a page of the history costs
    // its own tickets however many are stored.
    QList<ProductionOrder> orders;
    QSet<QString> seen;
    for (const QString &saleId : saleIds) {
        if (seen.contains(saleId))
            continue; // a sale listed twice has its ticket once, as the caller keys them
        seen.insert(saleId);
        std::optional<TicketRow> row = readTicketRow(database, saleId);
        // Sales without a ticket are left out, so the result may be shorter than `saleIds` and
        // cannot be matched to it by position. An unreadable payload, by contrast, fails the whole
        // call.
        if (!row)
            continue;
        freezeCustomer(database, saleId, *row);
        orders.append(decode(*row));
    }
    transaction.commit();
    return orders;
}

// Takes the ticket for one printing attempt and returns it in its new state, or returns none when
// the sale or the ticket does not allow it. A first copy needs a 'pending' ticket with no
// attempts. A reprint may start from any status, except that a ticket being printed must first
// have been so for `lostAttemptAfter`.
std::optional<ProductionOrder> SqliteProductionOrderRepository::claim(const QString &saleId,
                                                                      bool reprint)
{
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    StatementLease sale = database.statement("SELECT status FROM sale WHERE id = ? LIMIT 1");
    sale->bind(1, saleId.toStdString());
    // The sale must exist and hold the integer 2 as its status; a text "2" is refused as well.
    if (!sale->executeStep() || sale->getColumn(0).getType() != SQLITE_INTEGER ||
        sale->getColumn(0).getInt64() != 2)
        return std::nullopt;

    std::optional<TicketRow> row = readTicketRow(database, saleId);
    if (!row)
        return std::nullopt;
    freezeCustomer(database, saleId, *row);
    const QString status = row->status;
    const int attempts = row->attemptCount;
    // After a failed first attempt the count is 1, so from then on only a reprint gets through.
    const bool firstCopyMayStart = status == QStringLiteral("pending") && attempts == 0;
    if (!reprint && !firstCopyMayStart) {
        transaction.commit(); // keeps a frozen customer
        return std::nullopt;
    }

    const TimePoint now = m_clock();
    const QString nowText = utcIsoTimestamp(now);
    // Only a reprint arrives here with this status, as a first copy requires 'pending'.
    if (status == QStringLiteral("printing")) {
        const nlohmann::ordered_json &started = row->state["printing_started_at"];
        const std::optional<TimePoint> startedAt =
            started.is_string() ? parseIsoTimestamp(QString::fromStdString(started)) : std::nullopt;
        // Without a readable start the attempt's age is unknown, and the ticket stays with it. An
        // age of exactly `lostAttemptAfter` is enough to take over.
        if (!startedAt || now - *startedAt < lostAttemptAfter) {
            transaction.commit();
            return std::nullopt;
        }
        // Closes the log entry of the attempt being replaced. `attempts` is still its number; the
        // ticket row itself is taken over by the update below.
        StatementLease closeLost = database.statement(R"sql(
            UPDATE production_order_attempt SET status = 'uncertain', finished_at = ?, error = ?
            WHERE sale_id = ? AND attempt_number = ? AND status = 'printing'
        )sql");
        closeLost->bind(1, nowText.toStdString());
        closeLost->bind(2, lostAttemptMessage.toStdString());
        closeLost->bind(3, saleId.toStdString());
        closeLost->bind(4, attempts);
        closeLost->exec();
    }

    // The WHERE clause repeats the status and count read above, so the ticket changes hands only
    // if it is still as it was when judged. Otherwise no row is changed and the claim returns none
    // before the commit. `last_printed_at` and `pdf_path` keep the values of earlier attempts.
    StatementLease take = database.statement(R"sql(
        UPDATE production_order
        SET status = 'printing', attempt_count = ?, printing_started_at = ?, last_error = NULL
        WHERE sale_id = ? AND status = ? AND attempt_count = ?
    )sql");
    take->bind(1, attempts + 1);
    take->bind(2, nowText.toStdString());
    take->bind(3, saleId.toStdString());
    take->bind(4, status.toStdString());
    take->bind(5, attempts);
    if (take->exec() != 1)
        return std::nullopt;

    // The log entry carries the number just written to the ticket, going from 1 to 2 on a second
    // attempt, and `finish` finds both rows by it.
    StatementLease attempt = database.statement(R"sql(
        INSERT INTO production_order_attempt (sale_id, attempt_number, reprint, status, started_at)
        VALUES (?, ?, ?, 'printing', ?)
    )sql");
    attempt->bind(1, saleId.toStdString());
    attempt->bind(2, attempts + 1);
    attempt->bind(3, reprint ? 1 : 0);
    attempt->bind(4, nowText.toStdString());
    attempt->exec();

    // Read again so that the result shows the new status, count and start time. The row is there,
    // as this transaction has just updated it.
    ProductionOrder claimed = decode(*readTicketRow(database, saleId));
    transaction.commit();
    return claimed;
}

void SqliteProductionOrderRepository::finish(const QString &saleId,
                                             int attemptCount,
                                             const std::optional<QString> &error,
                                             const std::optional<QString> &pdfPath,
                                             const QString &status)
{
    // Checked before the transaction opens, so a wrong status touches nothing.
    if (!isFinalStatus(status))
        throw ArgumentError(QStringLiteral("Estado final da comanda inválido."));
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    // If attempt 1 was given up as lost and a reprint claimed attempt 2, a late `finish` for 1
    // finds 2 here and leaves the newer attempt alone.
    StatementLease current = database.statement(R"sql(
        SELECT attempt_count FROM production_order WHERE sale_id = ? AND status = 'printing'
    )sql");
    current->bind(1, saleId.toStdString());
    if (!current->executeStep() || current->getColumn(0).getInt() != attemptCount)
        return; // a newer attempt owns the ticket, or this one was closed already

    // Taken once, so the ticket's print time and the attempt's end are the same text.
    const std::string nowText = utcIsoTimestamp(m_clock()).toStdString();
    // Only 'submitted' moves `last_printed_at`; when a reprint fails, the time of the earlier
    // successful copy remains. The error and the PDF path are overwritten each time, with NULL
    // when none is given. The status is bound twice, for the column and for the CASE.
    StatementLease ticket = database.statement(R"sql(
        UPDATE production_order
        SET status = ?, last_error = ?, pdf_path = ?,
            last_printed_at = CASE WHEN ? = 'submitted' THEN ? ELSE last_printed_at END
        WHERE sale_id = ? AND status = 'printing' AND attempt_count = ?
    )sql");
    ticket->bind(1, status.toStdString());
    bindOptional(*ticket, 2, error);
    bindOptional(*ticket, 3, pdfPath);
    ticket->bind(4, status.toStdString());
    ticket->bind(5, nowText);
    ticket->bind(6, saleId.toStdString());
    ticket->bind(7, attemptCount);
    ticket->exec();

    // The 'printing' condition keeps an entry that `claim` already closed as 'uncertain' from
    // being rewritten.
    StatementLease attempt = database.statement(R"sql(
        UPDATE production_order_attempt SET status = ?, finished_at = ?, error = ?, pdf_path = ?
        WHERE sale_id = ? AND attempt_number = ? AND status = 'printing'
    )sql");
    attempt->bind(1, status.toStdString());
    attempt->bind(2, nowText);
    bindOptional(*attempt, 3, error);
    bindOptional(*attempt, 4, pdfPath);
    attempt->bind(5, saleId.toStdString());
    attempt->bind(6, attemptCount);
    attempt->exec();
    // Ticket and log entry change together or not at all.
    transaction.commit();
}

} // namespace pellacorda
