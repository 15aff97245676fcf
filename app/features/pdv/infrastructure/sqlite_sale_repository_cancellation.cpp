// The cancellation and the start-up repair of SqliteSaleRepository.
#include "features/pdv/infrastructure/sqlite_sale_repository.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/transaction_guard.h"
#include "core/utils/money.h"
#include "features/auth/domain/operator_activity_checker.h"
#include "features/cash_register/domain/cash_session_status.h"
#include "features/catalog/domain/stock_ledger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>

namespace pellacorda {

// One cash movement of type sale, as the cancellation reverses it.
struct SaleMovement
{
    // Quoted in the reversal's own id and in its reverses_movement_id, which tie the two rows
    // together.
    QString id;
    QString sessionId;
    double amount = 0;
    // Method and label stay as the JSON read from the row, so the reversal carries the stored
    // values on unchanged, a null label included.
    nlohmann::ordered_json paymentMethod;
    nlohmann::ordered_json paymentLabel;
    std::optional<QString> openedAt; // of its session
};

namespace {

const QString repairReason = QStringLiteral("Cancelamento anterior reconciliado");
// Fills authorized_by_name in repaired rows, where authorized_by itself is null.
const QString repairAuthorizerName = QStringLiteral("Não informado (registro anterior)");

// toStdString gives UTF-8, which both the SQLite bindings and the JSON dump expect.
std::string text(const QString &value)
{
    return value.toStdString();
}

bool isWholeCents(double amount)
{
    // The tolerance absorbs binary rounding: 0.29 * 100 comes out as 28.999999999999996 and
    // passes, while 12.345 gives 1234.5, half a cent away from a whole one, and fails.
    const double cents = amount * 100;
    return std::abs(cents - std::round(cents)) <= 0.00001;
}

// Uses the domain's own parser as the list of known methods and turns its ArgumentError into
// false; null or a non-text value is refused before parsing.
bool isAcceptedMethod(const nlohmann::ordered_json &method)
{
    if (!method.is_string())
        return false;
    try {
        paymentMethodFromString(QString::fromStdString(method.get<std::string>()));
        return true;
    } catch (const ArgumentError &) {
        return false;
    }
}

// The fallback decides what a null or non-numeric column means to the caller: NAN spoils the whole
// sum, 0 leaves the value out of it.
double numberOr(const nlohmann::ordered_json &value, double fallback)
{
    return value.is_number() ? value.get<double>() : fallback;
}

// The sale's movements of type sale, after the checks that make them safe to reverse: one open
// session, positive whole-cent amounts in known methods, adding up to the sale's net total.
std::vector<SaleMovement> originalCashMovements(DatabaseService &database,
                                                const nlohmann::ordered_json &sale)
{
    // The LEFT JOIN keeps a movement whose session row does not exist. Its status is then null and
    // the sale is refused below, where an inner join would drop the row and hide it from the
    // checks.
    StatementLease query = database.statement(R"sql(
        SELECT m.id, m.session_id, m.amount, m.payment_method, m.payment_label,
               c.status, c.opened_at
        FROM cash_movement m LEFT JOIN cash_session c ON c.id = m.session_id
        WHERE m.type = 'sale' AND m.reference_id = ?
        ORDER BY m.created_at, m.id
    )sql");
    query->bind(1, sale.at("id").get<std::string>());
    std::vector<SaleMovement> movements;
    nlohmann::ordered_json sessionStatus;
    bool oneSession = true;
    while (query->executeStep()) {
        const nlohmann::ordered_json row = rowOf(*query);
        SaleMovement movement;
        movement.id = QString::fromStdString(row["id"].get<std::string>());
        movement.sessionId = QString::fromStdString(row["session_id"].get<std::string>());
        // NAN carries a non-numeric amount to the isfinite check below, which refuses the sale.
        movement.amount = row["amount"].is_number() ? row["amount"].get<double>() : NAN;
        movement.paymentMethod = row["payment_method"];
        movement.paymentLabel = row["payment_label"];
        if (row["opened_at"].is_string())
            movement.openedAt = QString::fromStdString(row["opened_at"].get<std::string>());
        if (!movements.empty() && movements.front().sessionId != movement.sessionId)
            oneSession = false;
        // Keeping just the last row's status is enough: when the rows name different sessions,
        // oneSession already refuses the sale.
        sessionStatus = row["status"];
        movements.push_back(std::move(movement));
    }
    if (movements.empty())
        throw StateError(QStringLiteral(
            "Venda sem movimentação financeira de origem confiável. Cancelamento bloqueado."));
    // A null status counts as not open, so an unknown session is treated like a closed one.
    const bool open =
        sessionStatus.is_string() &&
        cashSessionStatusFromDbValue(QString::fromStdString(sessionStatus.get<std::string>())) ==
            CashSessionStatus::open;
    if (!oneSession || !open)
        throw StateError(QStringLiteral(
            "Não é permitido cancelar vendas de turnos já fechados ou de outro turno."));

    // Summed in integer cents, so the comparison with the net total is exact and does not depend
    // on the order or number of payments.
    qint64 cents = 0;
    for (const SaleMovement &movement : movements) {
        // Amounts are stored positive and the row's type tells a sale from its reversal, so zero
        // or a negative value here is refused.
        if (!std::isfinite(movement.amount) || movement.amount <= 0 ||
            !isWholeCents(movement.amount))
            throw StateError(QStringLiteral("Movimentação financeira de origem inválida."));
        if (!isAcceptedMethod(movement.paymentMethod))
            throw StateError(QStringLiteral("Forma de pagamento histórica não identificada."));
        cents += toCents(movement.amount);
    }
    // A total of 50.00 with 5.00 discount and 2.00 surcharge nets 47.00, so movements of 30.00 and
    // 17.00 match at 4700 cents. A null surcharge counts as 0; a null total or discount makes the
    // net NAN, which is refused before it reaches toCents.
    const double net = numberOr(sale["total_amount"], NAN) - numberOr(sale["discount_value"], NAN) +
                       numberOr(sale["surcharge_value"], 0);
    if (!std::isfinite(net) || cents != toCents(net))
        throw StateError(
            QStringLiteral("Movimentações da venda inconsistentes. Cancelamento bloqueado."));
    return movements;
}

// Looks by sale, not by movement: a single reversal row is enough to count the whole sale as
// reversed.
bool hasReversal(DatabaseService &database, const std::string &saleId)
{
    StatementLease query = database.statement(R"sql(
        SELECT 1 FROM cash_movement WHERE type = 'saleCancellation' AND reference_id = ? LIMIT 1
    )sql");
    query->bind(1, saleId);
    return query->executeStep();
}

std::optional<nlohmann::ordered_json> saleRowById(DatabaseService &database, const QString &saleId)
{
    // These columns are all the callers can read. They use operator[] on a const JSON object,
    // which is undefined for a missing key, so a new read there needs its column added here first.
    StatementLease query = database.statement(R"sql(
        SELECT id, status, total_amount, discount_value, surcharge_value, cancel_date
        FROM sale WHERE id = ? LIMIT 1
    )sql");
    query->bind(1, text(saleId));
    if (!query->executeStep())
        return std::nullopt;
    return rowOf(*query);
}

// Who undoes the money, in the cancellation (the audit) or in the repair (nobody known).
struct ReversalAuthor
{
    QString reason;
    // These three are JSON rather than QString so that the repair can pass null for them.
    nlohmann::ordered_json operatorId;
    nlohmann::ordered_json operatorName;
    nlohmann::ordered_json authorizedBy;
    QString authorizedByName;
    QString source;
};

// Writes one reversal per movement, with the same session, method and amount; the amount keeps its
// sign. The caller must have checked the movements and hold the transaction, as nothing is checked
// or committed here.
void insertFinancialReversals(DatabaseService &database,
                              const QString &saleId,
                              const std::vector<SaleMovement> &movements,
                              const QString &time,
                              const ReversalAuthor &author)
{
    for (const SaleMovement &movement : movements) {
        // The id follows from the movement's alone: movement abc gives ["saleCancellation","abc"],
        // the same text on every attempt.
        const nlohmann::ordered_json id = {"saleCancellation", text(movement.id)};
        insertRow(database, "cash_movement",
                  {{"id", id.dump()},
                   {"session_id", text(movement.sessionId)},
                   {"type", "saleCancellation"},
                   {"amount", movement.amount},
                   {"payment_method", movement.paymentMethod},
                   {"payment_label", movement.paymentLabel},
                   {"reference_id", text(saleId)},
                   {"reverses_movement_id", text(movement.id)},
                   {"created_at", text(time)},
                   {"reason", text(author.reason)},
                   {"operator_id", author.operatorId},
                   {"operator_name", author.operatorName},
                   {"authorized_by", author.authorizedBy},
                   {"authorized_by_name", text(author.authorizedByName)},
                   {"audit_source", text(author.source)}});
    }
}

// Gives back what the sale's stock rows took, reading the recorded movements and not the sale's
// lines. A sale without such rows changes no stock.
void reverseStock(DatabaseService &database,
                  StockLedger &stock,
                  const QString &saleId,
                  const QString &time)
{
    StatementLease writeOffs = database.statement(R"sql(
        SELECT product_id, delta_millis, unit_name FROM stock_movement
        WHERE sale_id = ? AND kind = 'sale' ORDER BY rowid
    )sql");
    writeOffs->bind(1, text(saleId));
    struct WriteOff
    {
        QString productId;
        qint64 deltaMillis;
        QString unitName;
    };
    // The rows are read to the end before the first reversal is applied, so the ledger does not
    // work in the middle of this walk over stock_movement.
    std::vector<WriteOff> found;
    while (writeOffs->executeStep()) {
        found.push_back({QString::fromStdString(writeOffs->getColumn(0).getString()),
                         writeOffs->getColumn(1).getInt64(),
                         QString::fromStdString(writeOffs->getColumn(2).getString())});
    }
    for (const WriteOff &writeOff : found) {
        // Sale s1 and product p1 give ["reversal","s1","p1"]; nothing in the id depends on the
        // time of the attempt.
        const nlohmann::ordered_json key = {"reversal", text(saleId), text(writeOff.productId)};
        // The sign is flipped and the unit kept: a recorded delta of -1500 returns as 1500.
        stock.applyLocalStockMovement({.id = QString::fromStdString(key.dump()),
                                       .saleId = saleId,
                                       .productId = writeOff.productId,
                                       .kind = StockMovementKind::reversal,
                                       .deltaMillis = -writeOff.deltaMillis,
                                       .unitName = writeOff.unitName,
                                       .createdAt = time,
                                       .requireActive = false});
    }
}

} // namespace

// Opens no transaction itself. The caller must hold one from before this call until its writes are
// committed, or the state could change in between. Refusals are thrown as StateError.
std::optional<std::vector<SaleMovement>>
SqliteSaleRepository::checkCancellation(const QString &saleId, const SaleCancellationAudit &audit)
{
    DatabaseService &database = m_database;
    const std::optional<nlohmann::ordered_json> sale = saleRowById(database, saleId);
    if (!sale)
        throw StateError(QStringLiteral("Venda não encontrada."));
    // Comes before the people are checked, so repeating a finished cancellation is answered
    // quietly even if its administrator has become inactive since.
    if ((*sale)["status"] == 3)
        return std::nullopt;
    // The audit only names the people, so both are looked up again at the moment of cancelling.
    if (!m_activity.isActiveAdministrator(audit.authorizerId()))
        throw StateError(QStringLiteral("O administrador autorizador não está mais ativo."));
    if (!m_activity.isActiveOperator(audit.operatorId()))
        throw StateError(QStringLiteral("O operador não está mais ativo."));
    std::vector<SaleMovement> movements = originalCashMovements(database, *sale);
    // The sale is not marked cancelled yet has a reversal. Going on would return the money twice,
    // so the contradiction is refused.
    if (hasReversal(database, text(saleId)))
        throw StateError(
            QStringLiteral("Estorno anterior inconsistente. Revise a venda antes de cancelar."));
    return movements;
}

bool SqliteSaleRepository::validateCancellation(const QString &saleId,
                                                const SaleCancellationAudit &audit)
{
    // Checked under the write lock, as the cancellation checks, and rolled back.
    TransactionGuard transaction(m_database.database());
    // False means already cancelled; a sale that may not be cancelled throws instead.
    return checkCancellation(saleId, audit).has_value();
}

bool SqliteSaleRepository::cancelSaleWithAudit(const QString &saleId,
                                               const SaleCancellationAudit &audit)
{
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    const std::optional<std::vector<SaleMovement>> movements = checkCancellation(saleId, audit);
    // Leaves without a commit, and nothing has been written by then.
    if (!movements)
        return false;

    // Read once, so the stock reversals, the cash reversals and cancel_date all bear the same
    // time.
    const QString now = localIsoTimestamp(m_clock());
    reverseStock(database, m_stock, saleId, now);
    insertFinancialReversals(database, saleId, *movements, now,
                             {.reason = audit.reason(),
                              .operatorId = text(audit.operatorId()),
                              .operatorName = text(audit.operatorName()),
                              .authorizedBy = text(audit.authorizerId()),
                              .authorizedByName = audit.authorizerName(),
                              .source = QStringLiteral("sale_cancellation")});

    // The sale returns to pending_sync even if it was synced before, because its content has
    // changed.
    StatementLease update = database.statement(R"sql(
        UPDATE sale SET status = 3, cancel_date = ?, sync_status = 'pending_sync',
            canceled_by = ?, canceled_by_name = ?, cancel_reason = ?,
            cancellation_operator_id = ?, cancellation_operator_name = ?,
            cancellation_authorized_at = ?
        WHERE id = ?
    )sql");
    update->bind(1, text(now));
    update->bind(2, text(audit.authorizerId()));
    update->bind(3, text(audit.authorizerName()));
    update->bind(4, text(audit.reason()));
    update->bind(5, text(audit.operatorId()));
    update->bind(6, text(audit.operatorName()));
    // The moment of consent comes from the audit and may differ from cancel_date.
    update->bind(7, text(localIsoTimestamp(audit.authorizedAt())));
    update->bind(8, text(saleId));
    update->exec();
    // Stock, cash and sale row become permanent together here; an exception from an earlier step
    // leaves none of them.
    transaction.commit();
    return true;
}

// Adds the missing cash reversals of sales already marked cancelled in shifts still open. It
// returns the number of movements written, not of sales: one sale with two payments adds 2. A
// second run finds those reversals and writes nothing for them.
int SqliteSaleRepository::repairOpenSessionCancellations()
{
    DatabaseService &database = m_database;
    TransactionGuard transaction(database.database());
    // From the open shifts to their movements (CROSS JOIN keeps that order): the planner would
    // otherwise scan every movement of the history.
    StatementLease candidates = database.statement(R"sql(
        SELECT DISTINCT s.id FROM cash_session c
        CROSS JOIN cash_movement m ON m.session_id = c.id AND m.type = 'sale'
        CROSS JOIN sale s ON s.id = m.reference_id
        WHERE s.status = 3 AND s.cancel_date IS NOT NULL AND LOWER(c.status) = 'open'
        ORDER BY s.created_date, s.id
    )sql");
    // Collected first because the loop below inserts into cash_movement, a table this query is
    // reading. DISTINCT keeps a sale with several movements from coming up more than once.
    QStringList ids;
    while (candidates->executeStep())
        ids.append(QString::fromStdString(candidates->getColumn(0).getString()));

    const TimePoint now = m_clock();
    int written = 0;
    for (const QString &saleId : ids) {
        // Dereferenced unchecked: the id was read from sale within this same transaction.
        const nlohmann::ordered_json sale = *saleRowById(database, saleId);
        std::vector<SaleMovement> movements;
        try {
            // The query asks for just one movement in an open shift, so the full checks still have
            // to run. A StateError skips this sale alone; another kind of exception ends the
            // repair and rolls back the sales already done.
            movements = originalCashMovements(database, sale);
        } catch (const StateError &refusal) {
            AppLogger::instance().warning(
                QStringLiteral("APP"),
                QStringLiteral("Cancelamento anterior da venda %1 não reconciliado: %2")
                    .arg(saleId, refusal.message()));
            continue;
        }
        const nlohmann::ordered_json &cancelText = sale["cancel_date"];
        const std::optional<TimePoint> cancelledAt =
            cancelText.is_string()
                ? parseIsoTimestamp(QString::fromStdString(cancelText.get<std::string>()))
                : std::nullopt;
        // The first movement speaks for all, since the checks above allow a single session.
        const std::optional<TimePoint> openedAt =
            movements.front().openedAt ? parseIsoTimestamp(*movements.front().openedAt)
                                       : std::nullopt;
        if (!cancelledAt || !openedAt) {
            AppLogger::instance().warning(
                QStringLiteral("APP"),
                QStringLiteral("Cancelamento anterior da venda %1 com data ilegível; ignorado.")
                    .arg(saleId));
            continue;
        }
        // The cancellation must fall within the open shift, both ends included: with an opening at
        // 08:00, one dated 07:50 is skipped and one at 08:00 is repaired. These skips are not
        // logged.
        if (*cancelledAt < *openedAt || *cancelledAt > now || hasReversal(database, text(saleId)))
            continue;
        // Dated with the sale's own cancel_date instead of the time of the repair. The sale row
        // and the stock are left as they are.
        insertFinancialReversals(database, saleId, movements, localIsoTimestamp(*cancelledAt),
                                 {.reason = repairReason,
                                  .operatorId = nullptr,
                                  .operatorName = nullptr,
                                  .authorizedBy = nullptr,
                                  .authorizedByName = repairAuthorizerName,
                                  .source = QStringLiteral("legacy_open_session_repair")});
        written += int(movements.size());
    }
    transaction.commit();
    return written;
}

} // namespace pellacorda
