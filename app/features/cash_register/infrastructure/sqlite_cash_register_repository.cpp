/*
 * Keeps cash sessions, their movements and the bleed categories in SQLite. Writes that depend on
 * an open session check it and store their rows inside one transaction, and a refusal is thrown
 * before the commit. Single sessions are read on the main connection together with their
 * movements, while the closed history runs through the background reader and fetches only the sums
 * it needs. Rows travel as ordered JSON between the statements and the domain classes, which
 * validate them again on reading. Categories are never deleted, only marked inactive.
 */
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/transaction_guard.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cmath>

namespace pellacorda {
namespace {

const QString sessionGone = QStringLiteral("O turno já foi fechado ou não existe.");
const QString categoryGone = QStringLiteral("A categoria foi removida ou não existe.");

// The names matter as well as the order: `CashSession::fromMap` looks its values up by these
// column names.
constexpr std::string_view sessionColumns =
    "id, operator_id, operator_name, opened_at, closed_at, initial_amount, status, "
    "closing_notes, declared_cash, declared_pix, declared_credit, declared_debit";

std::string selectSessions(std::string_view whereAndOrder)
{
    return std::string("SELECT ") + std::string(sessionColumns) + " FROM cash_session " +
           std::string(whereAndOrder);
}

// Opening refuses while a session is open; should several exist all the same, the newest opening
// wins.
const std::string activeSessionSql =
    selectSessions("WHERE status = 'open' ORDER BY opened_at DESC LIMIT 1");
// A session reads as closed unless its status is "open" in any case (`CashSession::fromMap`);
// the local day of a closing is the date its local text starts with. Newest closing first, as
// the texts order; the id keeps the pages apart where the instants are equal.
constexpr std::string_view closedOfDay =
    "WHERE lower(status) <> 'open' AND closed_at IS NOT NULL "
    "AND (?1 IS NULL OR (closed_at >= ?1 AND closed_at < ?2)) ";
const std::string closedPageSql =
    selectSessions(std::string(closedOfDay) +
                   "ORDER BY closed_at DESC, opened_at DESC, id DESC LIMIT ?3 OFFSET ?4");
// Uses the same condition as the page query, so the total and the listed rows follow the same day
// filter.
const std::string closedCountSql = "SELECT COUNT(*) FROM cash_session " + std::string(closedOfDay);
const std::string sessionByIdSql = selectSessions("WHERE id = ? LIMIT 1");

bool isUniqueViolation(const SQLite::Exception &error)
{
    // The extended code is needed because the plain constraint code also covers other failures,
    // such as a null in a NOT NULL column, which must not be reported as a duplicate.
    return error.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE ||
           error.getExtendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// A movement row the records refuse fails the whole read, naming the row, so the shift it
// belongs to can be found and mended.
CashMovement movementOf(const nlohmann::ordered_json &row)
{
    try {
        return CashMovement::fromMap(row);
    } catch (const PellacordaError &error) {
        // Must not fail itself while an error is being reported: a column that is absent or not
        // text shows as "?".
        const auto textOf = [&row](const char *column) {
            const auto value = row.find(column);
            return value != row.end() && value->is_string()
                       ? QString::fromStdString(value->get<std::string>())
                       : QStringLiteral("?");
        };
        // Giving all three texts to one `arg` call fills the places in a single pass, so a "%2"
        // inside an id is not taken for a placeholder.
        const QString message = QStringLiteral("Movimentação %1 do turno %2 não pôde ser lida: %3")
                                    .arg(textOf("id"), textOf("session_id"), error.text());
        AppLogger::instance().error(QStringLiteral("CASH"), message);
        throw FormatError(message);
    }
}

// The trimmed name, 1 to 100 UTF-16 units long.
QString checkedCategoryName(const QString &name)
{
    // Trimming comes before the length test: 100 letters between blanks pass, and a name of blanks
    // only is refused.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 100)
        throw ArgumentError(
            QStringLiteral("Informe um nome de categoria entre 1 e 100 caracteres."));
    return trimmed;
}

// What the session's movements leave in the drawer, read without the movements themselves.
CashDrawerTally drawerTallyOf(ReadConnection &connection, const QString &sessionId)
{
    // Same order as `getMovementsForSession`. Sums of doubles can depend on the order of addition,
    // so this keeps the history's figure equal to the one worked out from a fully loaded session.
    StatementLease query = connection.statement(R"sql(
        SELECT type, payment_method, amount FROM cash_movement
        WHERE session_id = ?
        ORDER BY created_at ASC, id ASC
    )sql");
    query->bind(1, sessionId.toStdString());
    CashDrawerTally tally;
    while (query->executeStep()) {
        const SQLite::Column method = query->getColumn(1);
        // A null method counts as cash, as it does in `CashMovement::fromMap`. An unknown type
        // throws and fails the whole page rather than giving a wrong drawer figure.
        tally.add(
            cashMovementTypeFromDbValue(QString::fromStdString(query->getColumn(0).getString())),
            method.isNull() ? PaymentMethod::cash
                            : paymentMethodFromString(QString::fromStdString(method.getString())),
            query->getColumn(2).getDouble());
    }
    return tally;
}

ClosedShiftPage readClosedPage(ReadConnection &connection,
                               const std::optional<QDate> &closingDay,
                               int page,
                               int pageSize)
{
    // Gives the half-open range from the day to the next one as ISO dates: for 29 February 2024,
    // "2024-02-29" up to but not including "2024-03-01". A closing text that starts with the day
    // sorts at or after the first and before the second. Without a day both places are bound to
    // null, which makes `?1 IS NULL` true and lets every closed row through.
    const auto bindDay = [&closingDay](SQLite::Statement &query) {
        if (closingDay) {
            query.bind(1, closingDay->toString(Qt::ISODate).toStdString());
            query.bind(2, closingDay->addDays(1).toString(Qt::ISODate).toStdString());
        } else {
            query.bind(1);
            query.bind(2);
        }
    };
    ClosedShiftPage result;
    {
        StatementLease count = connection.statement(closedCountSql);
        bindDay(*count);
        // COUNT(*) gives exactly one row, even when nothing matches, so the step needs no test.
        count->executeStep();
        result.totalCount = count->getColumn(0).getInt();
    }
    // The rows are collected and the page statement is released before the per-session tally
    // queries below run.
    QList<nlohmann::ordered_json> rows;
    {
        StatementLease query = connection.statement(closedPageSql);
        bindDay(*query);
        query->bind(3, pageSize);
        // Widened before multiplying so a large page number cannot overflow int. Pages count from
        // 0: page 3 of 20 skips 60 rows.
        query->bind(4, int64_t(page) * pageSize);
        while (query->executeStep())
            rows.append(rowOf(*query));
    }
    result.shifts.reserve(rows.size());
    for (const nlohmann::ordered_json &row : rows) {
        // The session is built without movements, so its own `expectedCashInDrawer` would give
        // just the float. The figure must come from the tally read from the database.
        const CashSession session = CashSession::fromMap(row, {});
        result.shifts.append(
            {session,
             drawerTallyOf(connection, session.id()).expectedCash(session.initialAmount())});
    }
    return result;
}

} // namespace

SqliteCashRegisterRepository::SqliteCashRegisterRepository(DatabaseService &database,
                                                           BackgroundReader &reads)
    : m_database(database), m_reads(reads)
{
}

QList<CashMovement> SqliteCashRegisterRepository::getMovementsForSession(const QString &sessionId)
{
    // The left join keeps movements that have no receipt number, such as the opening, supplies and
    // bleeds; an inner join would drop them. The alias is the name under which
    // `CashMovement::fromMap` expects the number.
    StatementLease query = m_database.statement(R"sql(
        SELECT m.id, m.session_id, m.type, m.amount, m.payment_method, m.payment_label, m.reason,
               m.category_id, m.category_name, m.audit_source, m.authorized_by_name,
               m.authorized_by, m.operator_name, m.operator_id, m.reverses_movement_id,
               m.reference_id, m.created_at, r.number AS receipt_number
        FROM cash_movement m
        LEFT JOIN sale_receipt_number r ON r.sale_id = m.reference_id
        WHERE m.session_id = ?
        ORDER BY m.created_at ASC, m.id ASC
    )sql");
    query->bind(1, sessionId.toStdString());
    QList<CashMovement> movements;
    while (query->executeStep())
        movements.append(movementOf(rowOf(*query)));
    return movements;
}

// Shared by the reads of the active session and of a session by id. It runs one further movement
// query per session, which stays cheap because both callers limit their result to one row.
QList<CashSession> SqliteCashRegisterRepository::sessionsOf(std::string_view sql,
                                                            const std::optional<QString> &parameter)
{
    // Rows are gathered first so that the session statement is finished before
    // `getMovementsForSession` runs its own.
    QList<nlohmann::ordered_json> rows;
    {
        StatementLease query = m_database.statement(sql);
        if (parameter)
            query->bind(1, parameter->toStdString());
        while (query->executeStep())
            rows.append(rowOf(*query));
    }
    QList<CashSession> sessions;
    sessions.reserve(rows.size());
    for (const nlohmann::ordered_json &row : rows) {
        const QString id = QString::fromStdString(row.value("id", std::string()));
        sessions.append(CashSession::fromMap(row, getMovementsForSession(id)));
    }
    return sessions;
}

std::optional<CashSession> SqliteCashRegisterRepository::getActiveSession()
{
    QList<CashSession> sessions = sessionsOf(activeSessionSql);
    if (sessions.isEmpty())
        return std::nullopt;
    return sessions.takeFirst();
}

QCoro::Task<ClosedShiftPage> SqliteCashRegisterRepository::closedSessionPage(
    std::optional<QDate> closingDay, int page, int pageSize)
{
    // Captures copies, because the read runs on another thread and must not depend on this
    // coroutine's parameters. It works on the connection it is handed and never touches
    // `m_database`.
    auto read = [closingDay, page, pageSize](ReadConnection &connection) {
        return readClosedPage(connection, closingDay, page, pageSize);
    };
    co_return co_await m_reads.read(std::move(read));
}

std::optional<CashSession> SqliteCashRegisterRepository::getSessionById(const QString &id)
{
    QList<CashSession> sessions = sessionsOf(sessionByIdSql, id);
    if (sessions.isEmpty())
        return std::nullopt;
    return sessions.takeFirst();
}

bool SqliteCashRegisterRepository::isOpen(const QString &sessionId)
{
    // Write methods call this inside their transaction; an answer obtained outside one could be
    // out of date by the time of the insert.
    StatementLease query = m_database.statement(
        "SELECT id FROM cash_session WHERE id = ? AND status = 'open' LIMIT 1");
    query->bind(1, sessionId.toStdString());
    return query->executeStep();
}

void SqliteCashRegisterRepository::insertMovement(const CashMovement &movement)
{
    // A plain insert: a movement once stored is never rewritten.
    StatementLease insert = m_database.statement(R"sql(
        INSERT INTO cash_movement (id, session_id, type, amount, payment_method, payment_label,
            reason, category_id, category_name, audit_source, authorized_by_name, authorized_by,
            operator_name, operator_id, reverses_movement_id, reference_id, created_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
    )sql");
    // The placeholders are unnamed, so `CashMovement::toMap` must give its 17 values in the order
    // of the column list above. Adding a column means changing both.
    bindRow(*insert, movement.toMap());
    insert->exec();
}

CashSession SqliteCashRegisterRepository::openSession(const CashSession &session)
{
    // The check for an open session and the inserts share this transaction, so two openings cannot
    // both succeed, and a failing movement leaves no session behind without its movements.
    TransactionGuard transaction(m_database.database());
    {
        StatementLease open =
            m_database.statement("SELECT id FROM cash_session WHERE status = 'open' LIMIT 1");
        if (open->executeStep())
            throw StateError(QStringLiteral("Já existe um turno de caixa aberto."));
    }
    {
        StatementLease insert = m_database.statement(R"sql(
            INSERT INTO cash_session (id, operator_id, operator_name, opened_at, closed_at,
                initial_amount, status, closing_notes, declared_cash, declared_pix,
                declared_credit, declared_debit)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
        )sql");
        // Follows the key order of `CashSession::toMap`, which has to stay that of the column
        // list.
        bindRow(*insert, session.toMap());
        insert->exec();
    }
    // Each movement is stored under the session id it carries, so the caller must have set it to
    // this session's id.
    for (const CashMovement &movement : session.movements())
        insertMovement(movement);
    transaction.commit();
    return session;
}

void SqliteCashRegisterRepository::addMovement(const CashMovement &movement)
{
    // Opened before the check so that the session cannot be closed between the check and the
    // insert.
    TransactionGuard transaction(m_database.database());
    if (!isOpen(movement.sessionId()))
        throw StateError(sessionGone);
    insertMovement(movement);
    transaction.commit();
}

CashMovement SqliteCashRegisterRepository::addCategorizedBleed(const CashMovement &movement,
                                                               const QString &categoryId)
{
    // These refusals need no database, so they come before the transaction is opened.
    if (movement.type() != CashMovementType::bleed || !std::isfinite(movement.amount()) ||
        !(movement.amount() > 0))
        throw ArgumentError(QStringLiteral("A sangria deve ter valor positivo e finito."));
    if (categoryId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("Selecione uma categoria de sangria."));

    TransactionGuard transaction(m_database.database());
    if (!isOpen(movement.sessionId()))
        throw StateError(sessionGone);
    // The name is read in the same transaction as the insert, so the category is still active when
    // the bleed is stored. The movement gets its own copy of the name, which a later rename of the
    // category does not touch.
    QString categoryName;
    {
        StatementLease category = m_database.statement(
            "SELECT name FROM payment_category WHERE id = ? AND active = 1 LIMIT 1");
        category->bind(1, categoryId.toStdString());
        if (!category->executeStep())
            throw StateError(categoryGone);
        categoryName = QString::fromStdString(category->getColumn(0).getString());
    }
    const CashMovementFields &given = movement.fields();
    // Movements are immutable, so the completed one is built anew. The payment label, the reversal
    // link, the authorisation, the audit source and the receipt number are not carried over. The
    // time must be passed on, since left out it would become the current time. A missing reason
    // stays missing, while a blank one becomes an empty text.
    const CashMovement stored({
        .id = given.id,
        .sessionId = given.sessionId,
        .type = given.type,
        .amount = given.amount,
        .paymentMethod = given.paymentMethod,
        .reason = given.reason ? std::optional(given.reason->trimmed()) : std::nullopt,
        .categoryId = categoryId,
        .categoryName = categoryName,
        .operatorId = given.operatorId,
        .operatorName = given.operatorName,
        .referenceId = given.referenceId,
        .createdAt = given.createdAt,
    });
    insertMovement(stored);
    transaction.commit();
    return stored;
}

CashSession SqliteCashRegisterRepository::closeSession(const QString &sessionId,
                                                       TimePoint closedAt,
                                                       double declaredCash,
                                                       const ClosingNoteRule &noteOf)
{
    TransactionGuard transaction(m_database.database());
    // Read inside the transaction, so the note is worked out from the same movements the closing
    // applies to.
    const std::optional<CashSession> open = getSessionById(sessionId);
    if (!open || open->status() != CashSessionStatus::open)
        throw StateError(sessionGone);
    // Runs caller code while the transaction is open. If it throws, the commit is never reached
    // and the session stays open.
    const QString note = noteOf(*open);
    {
        StatementLease update = m_database.statement(R"sql(
            UPDATE cash_session
            SET status = 'closed', closed_at = ?, closing_notes = ?, declared_cash = ?,
                declared_pix = NULL, declared_credit = NULL, declared_debit = NULL
            WHERE id = ? AND status = 'open'
        )sql");
        update->bind(1, localIsoTimestamp(closedAt).toStdString());
        update->bind(2, note.toStdString());
        update->bind(3, declaredCash);
        update->bind(4, sessionId.toStdString());
        // The update repeats the open condition, and `exec` gives the number of rows changed.
        // Anything but one means that no open session was closed, so the method throws before the
        // commit.
        if (update->exec() != 1)
            throw StateError(sessionGone);
    }
    transaction.commit();
    // The result is put together from the session read above and the values just written, without
    // a second read. Clearing the three other declared amounts mirrors the NULLs in the update;
    // keep both in step.
    CashSessionFields closed = open->fields();
    closed.status = CashSessionStatus::closed;
    closed.closedAt = closedAt;
    closed.closingNotes = note;
    closed.declaredCash = declaredCash;
    closed.declaredPix.reset();
    closed.declaredCredit.reset();
    closed.declaredDebit.reset();
    return CashSession(std::move(closed));
}

QList<PaymentCategory> SqliteCashRegisterRepository::getPaymentCategories()
{
    // Ordering by the lower-case key puts "agua" before "Bebidas", where a plain byte order of the
    // names would put the capital first.
    StatementLease query = m_database.statement(
        "SELECT id, name FROM payment_category WHERE active = 1 ORDER BY name_key, id");
    QList<PaymentCategory> categories;
    while (query->executeStep()) {
        categories.append({QString::fromStdString(query->getColumn(0).getString()),
                           QString::fromStdString(query->getColumn(1).getString())});
    }
    return categories;
}

void SqliteCashRegisterRepository::createPaymentCategory(const QString &id, const QString &name)
{
    const QString trimmed = checkedCategoryName(name);
    if (id.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("O id da categoria não pode ser vazio."));
    StatementLease insert = m_database.statement(
        "INSERT INTO payment_category (id, name, name_key, active) VALUES (?, ?, ?, 1)");
    insert->bind(1, id.toStdString());
    insert->bind(2, trimmed.toStdString());
    // The key is lowered by Qt because SQLite's built-in `lower` changes ASCII letters only:
    // "Água" becomes "água" here, so names that differ just in the case of an accented letter
    // still collide.
    insert->bind(3, trimmed.toLower().toStdString());
    try {
        insert->exec();
    } catch (const SQLite::Exception &error) {
        // Uniqueness is left to the database instead of being looked up first, so no other write
        // can slip in between. A taken id ends here as well as a taken name, which is why the
        // message mentions both.
        if (isUniqueViolation(error))
            throw StateError(
                QStringLiteral("Já existe uma categoria ativa com este nome ou identificador."));
        throw;
    }
}

void SqliteCashRegisterRepository::updatePaymentCategory(const QString &id, const QString &name)
{
    const QString trimmed = checkedCategoryName(name);
    StatementLease update = m_database.statement(
        "UPDATE payment_category SET name = ?, name_key = ? WHERE id = ? AND active = 1");
    // Name and key must change together, or sorting and the duplicate check would go on using the
    // old name.
    update->bind(1, trimmed.toStdString());
    update->bind(2, trimmed.toLower().toStdString());
    update->bind(3, id.toStdString());
    int changed = 0;
    try {
        changed = update->exec();
    } catch (const SQLite::Exception &error) {
        if (isUniqueViolation(error))
            throw StateError(QStringLiteral("Já existe uma categoria ativa com este nome."));
        throw;
    }
    // No row changed means the id is unknown or the category was removed. Saving the same name
    // again passes, since SQLite counts a matched row even when its values stay the same.
    if (changed != 1)
        throw StateError(categoryGone);
}

void SqliteCashRegisterRepository::removePaymentCategory(const QString &id)
{
    // The row stays with `active` at 0, which hides it from the list and from new bleeds. Removing
    // it a second time matches no row and is refused.
    StatementLease update =
        m_database.statement("UPDATE payment_category SET active = 0 WHERE id = ? AND active = 1");
    update->bind(1, id.toStdString());
    if (update->exec() != 1)
        throw StateError(categoryGone);
}

} // namespace pellacorda
