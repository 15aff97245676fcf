/*
 * Stores a confirmed sale and everything that follows from it, and reads stored sales back as
 * `Sale` objects. A save runs in two phases inside one transaction: `planSave` makes the checks
 * and gathers what it computes in a `SalePlan`, then `writeSale` turns that plan into the sale,
 * receipt number, kitchen ticket, line, payment, cash and stock records. A content fingerprint
 * kept with the sale lets a repeated save end quietly and a conflicting one be refused. Reads meet
 * in `readSales`, which joins each sale row to its lines and payments and fills in customer values
 * the row lacks.
 */
#include "features/pdv/infrastructure/sqlite_sale_repository.h"

#include "core/domain/errors.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/row_maps.h"
#include "core/storage/statement_row.h"
#include "core/storage/transaction_guard.h"
#include "core/utils/json_row.h"
#include "core/utils/money.h"
#include "features/auth/domain/operator_activity_checker.h"
#include "features/cash_register/domain/cash_movement.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/domain/stock_ledger.h"
#include "features/pdv/domain/production_order.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QUuid>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pellacorda {

// What the save checked and computed before its first write.
struct SalePlan
{
    // One product's total over the whole sale: lines that repeat a product are added into one
    // entry, so the stock ledger gets one movement per product.
    struct WriteOff
    {
        QString productId;
        qint64 deltaMillis = 0; // negative
        QString unitName;
    };

    // Stored in the sale row, where `checkStoredSale` compares it when the same id is saved again.
    QString fingerprint;
    // When true, `planSave` stopped early: the fields below are empty and nothing may be written
    // from this plan.
    bool alreadyStored = false;
    QString sessionId;
    std::vector<WriteOff> writeOffs; // in the order the products are first met
    QList<ProductionOrderItem> ticketItems;
    nlohmann::ordered_json snapshot; // Sale.toMap() with the customer's stored values
    std::vector<double> keptAmounts; // per payment: what stays in the till after change
};

namespace {

constexpr qint64 maxExactInteger = 9007199254740991; // 2^53 - 1

// The JSON rows and SQLiteCpp bindings take UTF-8 `std::string`, which `toStdString` produces.
std::string text(const QString &value)
{
    return value.toStdString();
}

// Null, absent and non-text values count as blank, as does text made of spaces alone.
bool isBlank(const nlohmann::ordered_json &value)
{
    return !value.is_string() ||
           QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
}

// Fills the customer fields the sale left empty from the customer table; while reading, a row
// that has a customer name is taken as stored.
nlohmann::ordered_json
withCustomer(StatementSource &database, nlohmann::ordered_json row, bool saving)
{
    // Reading skips the customer lookup when a name was stored, so a later change to the customer
    // record does not alter that sale. Saving goes on even with a name, because the phone or
    // document may still be empty.
    if (!saving && !row.value("client_name", nlohmann::ordered_json()).is_null())
        return row;
    const nlohmann::ordered_json clientId = row.value("client_id", nlohmann::ordered_json());
    if (isBlank(clientId))
        return row;
    StatementLease customer = database.statement(
        "SELECT name, phone_number, cpf_cnpj FROM customer WHERE id = ? LIMIT 1");
    customer->bind(1, clientId.get<std::string>());
    // A customer id with no matching record is accepted: the row goes back as it came.
    if (!customer->executeStep())
        return row;
    // Same order as the columns in the SELECT above; the loop pairs them by position.
    const char *const keys[] = {"client_name", "client_phone", "cpf_cnpj"};
    for (int column = 0; column < 3; ++column) {
        // Each field is judged on its own. A sale that carries a phone but no document keeps its
        // phone and takes just the document from the customer.
        if (isBlank(row.value(keys[column], nlohmann::ordered_json())))
            row[keys[column]] = columnValue(customer->getColumn(column));
    }
    return row;
}

// The money each payment leaves in the till: the change is taken from the cash payments in
// order, and each amount is rounded to cents.
std::vector<double> keptAmountsOf(const Sale &sale)
{
    // One entry per payment, in the sale's order, including payments left with zero: `writeSale`
    // pairs the two lists by index. With a change of 30 and cash payments of 20 and 50, the first
    // gives up 20 and keeps 0, the second gives up 10 and keeps 40.
    std::vector<double> kept;
    double change = sale.changeAmount();
    for (const SalePayment &payment : sale.payments()) {
        double amount = payment.value();
        if (payment.method() == PaymentMethod::cash && change > 0) {
            // Capped at the payment itself, so that a change larger than one cash payment carries
            // on to the next one and the amount does not drop below zero.
            const double taken = std::min(change, amount);
            amount -= taken;
            change -= taken;
        }
        kept.push_back(round2(amount));
    }
    return kept;
}

// Adds up in whole cents, so binary fractions such as 0.1 + 0.2 cannot upset the comparison.
// Amounts of zero or less are left out just as `writeSale` leaves them out, so the sum compared
// with the net total is the sum the cash movements will carry.
void checkKeptAmountsMatchNet(const Sale &sale, const std::vector<double> &kept)
{
    qint64 keptCents = 0;
    for (double amount : kept) {
        if (amount > 0)
            keptCents += toCents(amount);
    }
    if (keptCents != toCents(sale.netTotal()))
        throw StateError(QStringLiteral("Pagamentos da venda não conferem com o total."));
}

// Decides between three outcomes for the sale's id: no stored row means a new sale, the same
// content sets `alreadyStored`, and anything else throws.
void checkStoredSale(DatabaseService &database, const Sale &sale, SalePlan &plan)
{
    StatementLease stored =
        database.statement("SELECT status, stock_fingerprint FROM sale WHERE id = ? LIMIT 1");
    stored->bind(1, text(sale.id()));
    if (!stored->executeStep())
        return;
    // Tested before the fingerprint, which leaves the status out: a cancelled sale could otherwise
    // match its own earlier content and be reported as already stored.
    if (columnValue(stored->getColumn(0)) == 3)
        throw StateError(QStringLiteral("Esta venda já foi cancelada e não pode ser regravada."));
    if (columnValue(stored->getColumn(1)) == text(plan.fingerprint)) {
        plan.alreadyStored = true;
        return;
    }
    throw StateError(
        QStringLiteral("Identificador de venda já utilizado por outro conteúdo ou histórico."));
}

// If several sessions are open, the one opened last receives the sale's cash movements. The status
// is compared without regard to letter case.
QString openSessionId(DatabaseService &database)
{
    StatementLease session = database.statement(R"sql(
        SELECT id FROM cash_session WHERE LOWER(status) = 'open'
        ORDER BY opened_at DESC LIMIT 1
    )sql");
    if (!session->executeStep())
        throw StateError(QStringLiteral("Caixa fechado. Abra o caixa antes de registrar vendas."));
    return QString::fromStdString(session->getColumn(0).getString());
}

// Makes one pass over the lines, checking each product and building both the stock write-offs and
// the kitchen ticket. It throws at the first line that fails.
void planLines(DatabaseService &database, const Sale &sale, SalePlan &plan)
{
    StatementLease product = database.statement(R"sql(
        SELECT unit_name, is_active, print_production_order, sellable_code
        FROM product WHERE id = ? LIMIT 1
    )sql");
    for (const SaleItem &item : sale.items()) {
        // The one prepared statement serves every line. SQLite refuses new bindings on a statement
        // that has been stepped and not reset, so this must come before the bind.
        product->reset();
        product->bind(1, text(item.productId()));
        // An unknown product and an inactive one get the same refusal.
        if (!product->executeStep() || columnValue(product->getColumn(1)) != 1) {
            throw StateError(QStringLiteral("Produto %1 não está disponível para venda.")
                                 .arg(item.productName()));
        }
        const QString unit = QString::fromStdString(product->getColumn(0).getString());
        validateProductQuantity(unit, item.quantity());
        const qint64 millis = productQuantityMillis(item.quantity());

        // A linear search keeps the write-offs in the order the products are first met.
        auto writeOff =
            std::find_if(plan.writeOffs.begin(), plan.writeOffs.end(),
                         [&](const auto &w) { return w.productId == item.productId(); });
        if (writeOff == plan.writeOffs.end()) {
            plan.writeOffs.push_back({item.productId(), 0, unit});
            writeOff = plan.writeOffs.end() - 1;
        }
        // Sales take stock out, hence the minus: two lines of one product worth 1500 and 500 leave
        // -2000 here.
        writeOff->deltaMillis -= millis;
        // Tested after each line and on the running total, because lines that are acceptable one
        // by one can pass the limit together.
        if (writeOff->deltaMillis < -maxExactInteger)
            throw FormatError(
                QStringLiteral("Quantidade total do produto excede o limite numérico."));

        // Ticket items stay one per sale line and are not merged, unlike the write-offs. If no
        // product has this flag the list stays empty and `writeSale` creates no ticket.
        if (columnValue(product->getColumn(2)) == 1) {
            const SQLite::Column code = product->getColumn(3);
            plan.ticketItems.append(
                {item.productId(),
                 code.isNull() ? QString() : QString::fromStdString(code.getString()),
                 item.productName(), item.quantity(), unit});
        }
    }
}

// The sale row: the snapshot's values under the table's columns.
nlohmann::ordered_json saleRow(const SalePlan &plan)
{
    const nlohmann::ordered_json &s = plan.snapshot;
    // A key missing from the snapshot becomes null, so the row has the same set of columns
    // whatever the sale carries.
    const auto value = [&s](const char *key) { return s.value(key, nlohmann::ordered_json()); };
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (const char *key :
         {"id", "user_id", "operator_id", "operator_name", "discount_authorized_by",
          "discount_authorized_by_name", "discount_authorized_at"})
        row[key] = value(key);
    // The customer's name and document are each written under two column names: here, and again as
    // `client_name` and `cpf_cnpj` in the list below. Both come from the same snapshot value and
    // must stay equal.
    row["customer_name"] = value("client_name");
    row["customer_document"] = value("cpf_cnpj");
    row["created_date"] = value("created_date");
    // Only confirmed sales reach this point, so the confirmation date is the creation date.
    row["confirmed_date"] = value("created_date");
    row["is_active"] = 1;
    for (const char *key : {"status",
                            "discount_value",
                            "surcharge_value",
                            "total_amount",
                            "paid_value",
                            "change",
                            "payment_method",
                            "cpf_cnpj",
                            "client_id",
                            "client_name",
                            "client_phone",
                            "branch_owner_id",
                            "production_service_type",
                            "production_table_number",
                            "production_notes",
                            "origin",
                            "app_id",
                            "app_name",
                            "app_paid",
                            "sync_status"})
        row[key] = value(key);
    row["stock_fingerprint"] = text(plan.fingerprint);
    return row;
}

// Picks the listed keys out of the line's map, so anything else `toMap` may hold does not reach
// the table.
nlohmann::ordered_json itemRow(const Sale &sale, const SaleItem &item)
{
    const nlohmann::ordered_json map = item.toMap();
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (const char *key : {"id", "sale_id", "sellable_id", "product_id", "product_name",
                            "quantity", "item_sale_price", "total_price"})
        row[key] = map.value(key, nlohmann::ordered_json());
    // Overrides whatever sale id the line carried, so that the line is found again by the id of
    // the sale row.
    row["sale_id"] = text(sale.id());
    return row;
}

// `value` and `paid_value` both hold the amount handed over, before change. What stays in the till
// goes to `cash_movement` instead. A payment without its own method id is stored under its
// method's name.
nlohmann::ordered_json
paymentRow(const Sale &sale, const SalePayment &payment, const nlohmann::ordered_json &createdDate)
{
    return {{"id", text(payment.id())},
            {"sale_id", text(sale.id())},
            {"payment_method_id",
             text(payment.paymentMethodId().value_or(paymentMethodName(payment.method())))},
            {"machine_name", JsonRow::textOrNull(payment.machineName())},
            {"value", payment.value()},
            {"paid_value", payment.value()},
            {"installments", payment.installments()},
            {"status", 1},
            {"created_date", createdDate}};
}

// For a sale id beginning `3f2a9c1b` paid in 3 installments this gives "Venda #3f2a9c1b • Crédito
// 3x"; a single installment adds nothing after the id.
QString movementReason(const Sale &sale, const SalePayment &payment)
{
    QString reason = QStringLiteral("Venda #") + sale.id().left(8);
    if (payment.installments() >= 2)
        reason += QStringLiteral(" • Crédito %1x").arg(payment.installments());
    return reason;
}

QString companyNameFor(DatabaseService &database, const Sale &sale)
{
    // The sale's own branch when it is active, else the main active company.
    StatementLease issuer = database.statement(R"sql(
        SELECT fancy_name, name FROM issuer WHERE is_active = 1
        ORDER BY (id = ?) DESC, is_main_company DESC, updated_at DESC LIMIT 1
    )sql");
    // In SQLite a parameter with no value bound is NULL, and comparing with NULL gives the same
    // result for every row, so a sale without a branch is decided by the main company and then the
    // latest update.
    if (sale.branchOwnerId())
        issuer->bind(1, text(*sale.branchOwnerId()));
    if (issuer->executeStep()) {
        // Tries the fancy name first, then the plain name. A null or blank column counts as empty,
        // and if both are empty the fixed name below is used.
        for (int column = 0; column < 2; ++column) {
            const QString name =
                QString::fromStdString(issuer->getColumn(column).getString()).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return QStringLiteral("PELLACORDA PDV");
}

// A stored sale that names a customer but kept none of the customer's values: it is read with
// them filled in from the customer table.
bool lacksCustomerValues(const StoredRow &row)
{
    // Must agree with the early returns of `withCustomer` when it reads. It answers from the raw
    // row, so a sale that needs no filling in is never turned into JSON first.
    if (row.valueOf("client_name"))
        return false;
    const std::optional<StoredValue> clientId = row.valueOf("client_id");
    return clientId && clientId->type == StoredValue::Type::text &&
           !QString::fromUtf8(clientId->text).trimmed().isEmpty();
}

// Ordering by rowid gives lines and payments back in the order they were inserted, which for
// `writeSale` is the order in the sale.
const char *const itemsOfSale = "SELECT * FROM sale_item WHERE sale_id = ? ORDER BY rowid";
const char *const paymentsOfSale = "SELECT * FROM payment WHERE sale_id = ? ORDER BY rowid";
// The same rows for every sale at once: those whose sale id a sale's text id can equal.
const char *const itemsOfSales =
    "SELECT * FROM sale_item WHERE typeof(sale_id) = 'text' ORDER BY rowid";
const char *const paymentsOfSales =
    "SELECT * FROM payment WHERE typeof(sale_id) = 'text' ORDER BY rowid";

// A sale's lines or payments, in storage order.
template <class Record>
QList<Record> recordsOf(StatementSource &database, const char *sql, const std::string &saleId)
{
    StatementLease query = database.statement(sql);
    query->bind(1, saleId);
    // The row view is made once and follows the query: after each step it shows the new current
    // row.
    const StatementRow row(*query);
    QList<Record> records;
    while (query->executeStep())
        records.append(Record::fromRow(row));
    return records;
}

// Every stored sale's lines and payments, read in one pass each: what `recordsOf` reads for each
// sale. The sales are numbered by their ids as stored (what their lines are looked up by); rows
// of no stored sale are left unread.
class LinesOfEverySale
{
public:
    explicit LinesOfEverySale(StatementSource &database)
    {
        // The ids have to be numbered before the two reads below, which size their lists by the
        // number of ids and drop rows whose sale is not in the map.
        StatementLease ids = database.statement("SELECT id FROM sale");
        const StatementRow id(*ids);
        while (ids->executeStep()) {
            // A numeric or null id gets no number. The line queries select text sale ids alone, so
            // such a sale would match none of their rows.
            if (const std::optional<StoredValue> value = id.valueOf("id");
                value && value->type == StoredValue::Type::text)
                m_numberOf.emplace(std::string(value->text.data(), size_t(value->text.size())),
                                   int(m_numberOf.size()));
        }
        m_items = read<SaleItem>(database, itemsOfSales);
        m_payments = read<SalePayment>(database, paymentsOfSales);
    }

    // Counts the sales with a text id, which can be fewer than the rows of `sale`; the caller uses
    // it just to reserve space.
    qsizetype size() const { return qsizetype(m_numberOf.size()); }
    // The lines and payments of the sale with this stored id.
    std::pair<QList<SaleItem>, QList<SalePayment>> of(const std::string &saleId) const
    {
        // An id that was not numbered gives two empty lists. Otherwise the lists are returned as
        // copies, which are cheap because `QList` shares its data until one side changes it.
        const auto found = m_numberOf.find(saleId);
        if (found == m_numberOf.end())
            return {};
        return {m_items[size_t(found->second)], m_payments[size_t(found->second)]};
    }

private:
    template <class Record>
    std::vector<QList<Record>> read(StatementSource &database, const char *sql) const
    {
        // Indexed by sale number. Numbers run from 0 without gaps, since each new id takes the
        // size of the map at that moment, so every number is a valid index.
        std::vector<QList<Record>> records(size_t(m_numberOf.size()));
        StatementLease query = database.statement(sql);
        const StatementRow row(*query);
        // A sale's rows are mostly written one after the other: the last one found comes first.
        auto last = m_numberOf.end();
        while (query->executeStep()) {
            // The query filters on `typeof(sale_id) = 'text'`, so the value is present here. The
            // view points into SQLite's memory and is valid only until the next step.
            const QByteArrayView bytes = row.valueOf("sale_id")->text;
            const std::string_view saleId(bytes.data(), size_t(bytes.size()));
            // For rows of sales A, A, A, B the map is searched for the first A and for B; the two
            // rows between are settled by one string comparison. The iterator stays valid because
            // the map no longer changes.
            const auto found =
                last != m_numberOf.end() && last->first == saleId ? last : m_numberOf.find(saleId);
            if (found != m_numberOf.end())
                records[size_t(found->second)].append(Record::fromRow(row));
            // After a row of an unknown sale this is `end()`, which the check above tests before
            // looking at the key.
            last = found;
        }
        return records;
    }

    // Looked up by the bytes of a row, without a copy.
    struct TextHash
    {
        using is_transparent = void;
        // With `is_transparent` here and `std::equal_to<>` in the map, `find` accepts a
        // `string_view` directly. It must hash text exactly as the stored keys are hashed, which
        // the standard guarantees between `string` and `string_view`.
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> m_numberOf;
    std::vector<QList<SaleItem>> m_items;
    std::vector<QList<SalePayment>> m_payments;
};

} // namespace

// `backgroundReads` may be null; the pending counts are then read on this repository's own
// database. The referenced services are held, not owned, and must outlive the repository.
SqliteSaleRepository::SqliteSaleRepository(DatabaseService &database,
                                           StockLedger &stock,
                                           OperatorActivityChecker &activity,
                                           Clock clock,
                                           BackgroundReader *backgroundReads)
    : m_database(database)
    , m_stock(stock)
    , m_activity(activity)
    , m_clock(std::move(clock))
    , m_backgroundReads(backgroundReads)
{
}

QString SqliteSaleRepository::fingerprint(const Sale &sale)
{
    return fingerprint(sale, sale.toMap());
}

// Builds the text that tells whether two saves carry the same content. The map is taken by value
// because keys are stripped from it; what is stripped here can differ between two saves without
// making them different sales.
QString SqliteSaleRepository::fingerprint(const Sale &sale, nlohmann::ordered_json saleMap)
{
    for (const char *key : {"sync_status", "status", "cancel_date", "discount_authorized_by",
                            "discount_authorized_by_name", "discount_authorized_at", "canceled_by",
                            "canceled_by_name", "cancel_reason", "cancellation_operator_id",
                            "cancellation_operator_name", "cancellation_authorized_at",
                            "customer_name", "customer_document"})
        saleMap.erase(key);
    // Plain defaults are dropped, so a sale that states them and one that lacks them give the same
    // text. An `app_paid` of 0, null or absent all vanish; a value of 1 stays and counts.
    if (saleMap.value("origin", nlohmann::ordered_json()) == "store")
        saleMap.erase("origin");
    if (saleMap.value("app_id", nlohmann::ordered_json()).is_null())
        saleMap.erase("app_id");
    if (saleMap.value("app_name", nlohmann::ordered_json()).is_null())
        saleMap.erase("app_name");
    if (saleMap.value("app_paid", nlohmann::ordered_json()) != 1)
        saleMap.erase("app_paid");

    // Ordered by id as UTF-16 code units, whatever order the cart had.
    const auto byId = [](const nlohmann::ordered_json &a, const nlohmann::ordered_json &b) {
        return QString::fromStdString(a["id"].get<std::string>()) <
               QString::fromStdString(b["id"].get<std::string>());
    };
    std::vector<nlohmann::ordered_json> items;
    for (const SaleItem &item : sale.items())
        items.push_back(item.toMap());
    std::sort(items.begin(), items.end(), byId);
    std::vector<nlohmann::ordered_json> payments;
    for (const SalePayment &payment : sale.payments()) {
        nlohmann::ordered_json map = payment.toMap(sale.createdAt());
        // The date still counts once, through `created_date` in the sale's own map.
        map.erase("created_date");
        map["sale_id"] = text(sale.id());
        payments.push_back(std::move(map));
    }
    std::sort(payments.begin(), payments.end(), byId);

    const nlohmann::ordered_json content = {
        {"sale", std::move(saleMap)}, {"items", items}, {"payments", payments}};
    // The text is compared whole with the one stored in the sale row. A change in key order,
    // number format or the set of keys would make existing sales look like different content, and
    // saving them again would be refused.
    return QString::fromStdString(content.dump());
}

// Checks who made the sale and who allowed its discount. A sale with no authorizer, registered by
// its own operator or without a user id, asks the activity checker nothing.
void SqliteSaleRepository::checkAudit(const Sale &sale)
{
    std::optional<QString> authorizer = sale.discountAuthorizedBy();
    // A blank authorizer counts as none, so it cannot satisfy the discount rule below.
    if (authorizer && authorizer->trimmed().isEmpty())
        authorizer.reset();
    const bool registeredByAnother = sale.userId() && *sale.userId() != sale.operatorId();
    if ((registeredByAnother || authorizer) && !m_activity.isActiveOperator(sale.operatorId()))
        throw StateError(QStringLiteral("O operador não está mais ativo."));
    if (sale.discountValue() > 0 && !authorizer)
        throw StateError(QStringLiteral("O desconto precisa de autorização administrativa."));
    // Applies whenever an authorizer is named, even if the discount is zero.
    if (authorizer && !m_activity.isActiveAdministrator(*authorizer))
        throw StateError(QStringLiteral("O administrador autorizador não está mais ativo."));
}

// Expects the caller to hold an open transaction, so that what is checked here still holds when
// the writes follow. It throws on the first rule broken and writes nothing itself.
SalePlan SqliteSaleRepository::planSave(const Sale &sale)
{
    DatabaseService &database = m_database;
    SalePlan plan;
    const nlohmann::ordered_json saleMap = sale.toMap();
    plan.fingerprint = fingerprint(sale, saleMap);
    checkStoredSale(database, sale, plan);
    // Comes before the audit, cash session and product checks, so repeating a save that already
    // succeeded still passes after the till was closed or a product was deactivated.
    if (plan.alreadyStored)
        return plan;
    checkAudit(sale);
    plan.sessionId = openSessionId(database);
    planLines(database, sale, plan);
    // Done on a copy after the fingerprint was taken. The fingerprint therefore depends on what
    // the sale carries and not on the customer record, which may change between two saves.
    plan.snapshot = withCustomer(database, saleMap, true);
    plan.keptAmounts = keptAmountsOf(sale);
    checkKeptAmountsMatchNet(sale, plan.keptAmounts);
    return plan;
}

// Throws what the planning phase of a save would throw, and passes for a sale already stored with
// the same content. The stock ledger is not called, so anything it checks for itself is not
// covered.
void SqliteSaleRepository::validateSaleForSave(const Sale &sale)
{
    if (sale.saleStatus() != 2)
        throw StateError(QStringLiteral("Somente vendas confirmadas podem gerar uma nova baixa."));
    // Checked under the write lock, as the save checks, and rolled back.
    TransactionGuard transaction(m_database.database());
    planSave(sale);
}

void SqliteSaleRepository::saveSaleWithOpenCash(const Sale &sale, const SaleWrite &beforeCommit)
{
    if (sale.saleStatus() != 2)
        throw StateError(QStringLiteral("Somente vendas confirmadas podem gerar uma nova baixa."));
    TransactionGuard transaction(m_database.database());
    const SalePlan plan = planSave(sale);
    // Leaves without a commit and without calling `beforeCommit`: nothing was written, and the
    // extra work belonged to the first save.
    if (plan.alreadyStored)
        return;
    writeSale(sale, plan);
    // Runs inside the transaction after the sale's own writes. If it throws, the commit is not
    // reached and the sale is undone with it.
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
}

void SqliteSaleRepository::writeSale(const Sale &sale, const SalePlan &plan)
{
    DatabaseService &database = m_database;
    insertRow(database, "sale", saleRow(plan));

    StatementLease receipt =
        database.statement("INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
    receipt->bind(1, text(sale.id()));
    receipt->exec();
    // The receipt number is the rowid the table just assigned. It must be read before the next
    // insert on this connection, which would replace the value.
    const qint64 receiptNumber = database.database().getLastInsertRowid();

    if (!plan.ticketItems.isEmpty())
        insertProductionOrder(sale, plan, receiptNumber);

    for (const SaleItem &item : sale.items())
        insertRow(database, "sale_item", itemRow(sale, item));

    const nlohmann::ordered_json createdDate = plan.snapshot.at("created_date");
    // Taken once, so all cash movements of the sale share one time. It is the time of saving,
    // while payments and stock movements carry the sale's creation date.
    const TimePoint movementTime = m_clock();
    for (qsizetype i = 0; i < qsizetype(sale.payments().size()); ++i) {
        const SalePayment &payment = sale.payments()[i];
        insertRow(database, "payment", paymentRow(sale, payment, createdDate));
        // A payment handed back entirely as change, such as cash of 20 against a remaining change
        // of 20, keeps its payment row but makes no cash movement.
        if (plan.keptAmounts[size_t(i)] <= 0)
            continue;
        const CashMovement movement(
            {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
             .sessionId = plan.sessionId,
             .type = CashMovementType::sale,
             .amount = plan.keptAmounts[size_t(i)],
             .paymentMethod = payment.method(),
             .paymentLabel = payment.method() == PaymentMethod::app ? sale.appName() : std::nullopt,
             .reason = movementReason(sale, payment),
             .referenceId = sale.id(),
             .createdAt = movementTime});
        insertRow(database, "cash_movement", movement.toMap());
    }

    const QString saleTime = QString::fromStdString(createdDate.get<std::string>());
    for (const SalePlan::WriteOff &writeOff : plan.writeOffs) {
        // The movement id is built from the sale and product instead of being random: sale `s1`
        // and product `p1` give `["sale","s1","p1"]`. One write-off per product keeps these ids
        // distinct within a sale.
        const nlohmann::ordered_json key = {"sale", text(sale.id()), text(writeOff.productId)};
        m_stock.applyLocalStockMovement({.id = QString::fromStdString(key.dump()),
                                         .saleId = sale.id(),
                                         .productId = writeOff.productId,
                                         .kind = StockMovementKind::sale,
                                         .deltaMillis = writeOff.deltaMillis,
                                         .unitName = writeOff.unitName,
                                         .createdAt = saleTime,
                                         .requireActive = true});
    }
}

// Stores the ticket as a JSON payload fixed at the time of sale, so later changes to the product,
// company or customer do not alter it.
void SqliteSaleRepository::insertProductionOrder(const Sale &sale,
                                                 const SalePlan &plan,
                                                 qint64 receiptNumber)
{
    DatabaseService &database = m_database;
    // Taken from the snapshot and not from `sale`, so a name filled in from the customer table
    // also appears on the ticket.
    const nlohmann::ordered_json customer =
        plan.snapshot.value("client_name", nlohmann::ordered_json());
    const ProductionOrder order({
        .saleId = sale.id(),
        .companyName = companyNameFor(database, sale),
        .orderNumber = QString::number(receiptNumber),
        .saleCreatedAt = sale.createdAt(),
        .operatorName = sale.operatorName(),
        .generatedAt = m_clock(),
        .items = plan.ticketItems,
        .customerName = ProductionOrder::customerNameOf(
            customer.is_string()
                ? std::optional(QString::fromStdString(customer.get<std::string>()))
                : std::nullopt),
        .serviceType = sale.productionServiceType(),
        .tableNumber = sale.productionTableNumber(),
        .notes = sale.productionNotes(),
    });
    insertRow(database, "production_order",
              {{"sale_id", text(sale.id())}, {"payload", order.toSnapshotMap().dump()}});
}

namespace {

// Whether a read of sales reads every stored sale, or only some of them.
enum class SaleReach { every, some };

// Steps a query already prepared and bound, and builds one `Sale` per row in the query's order.
// `reach` affects cost and not the result: `some` runs two queries per sale, `every` reads both
// tables once up front.
QList<Sale> readSales(StatementSource &database, SQLite::Statement &query, SaleReach reach)
{
    // Every sale's lines and payments are read in one pass each rather than sale by sale.
    std::optional<LinesOfEverySale> everyLine;
    QList<Sale> sales;
    if (reach == SaleReach::every) {
        everyLine.emplace(database);
        sales.reserve(everyLine->size());
    }
    const StatementRow row(query);
    while (query.executeStep()) {
        // A row without a text id has no lines or payments; reading it reports the id.
        const std::optional<StoredValue> idValue = row.valueOf("id");
        const std::string saleId =
            idValue && idValue->type == StoredValue::Type::text
                ? std::string(idValue->text.data(), size_t(idValue->text.size()))
                : std::string();
        auto [items, payments] =
            everyLine        ? everyLine->of(saleId)
            : saleId.empty() ? std::pair<QList<SaleItem>, QList<SalePayment>>()
                             : std::pair(recordsOf<SaleItem>(database, itemsOfSale, saleId),
                                         recordsOf<SalePayment>(database, paymentsOfSale, saleId));
        // The slower path goes through JSON because `withCustomer` works on a map; other rows are
        // read straight from the statement.
        if (lacksCustomerValues(row)) {
            sales.append(Sale::fromMap(withCustomer(database, rowOf(query), false),
                                       std::move(items), std::move(payments)));
        } else {
            sales.append(Sale::fromRow(row, std::move(items), std::move(payments)));
        }
    }
    return sales;
}

QList<Sale>
readSales(StatementSource &database, const char *sql, const QString &id, SaleReach reach)
{
    StatementLease query = database.statement(sql);
    // A null id means the statement has no parameter; binding one would fail.
    if (!id.isNull())
        query->bind(1, text(id));
    return readSales(database, *query, reach);
}

} // namespace

// The caller prepares and binds `query`, which must select the columns of `sale`; the lines and
// payments come from `source`.
QList<Sale> readStoredSales(StatementSource &source, SQLite::Statement &query)
{
    return readSales(source, query, SaleReach::some);
}

std::optional<Sale> SqliteSaleRepository::getSaleById(const QString &id)
{
    // The left join keeps a sale that has no receipt number; its number is then null.
    QList<Sale> found = readSales(m_database, R"sql(
        SELECT s.*, r.number AS receipt_number
        FROM sale s LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
        WHERE s.id = ?
    )sql",
                                  id, SaleReach::some);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

QList<Sale> SqliteSaleRepository::getAllSales()
{
    // Reads the whole table with no WHERE clause, which is the case that makes one pass over all
    // lines and payments worthwhile.
    return readSales(m_database, R"sql(
        SELECT s.*, r.number AS receipt_number
        FROM sale s LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
        ORDER BY s.created_date DESC
    )sql",
                     QString(), SaleReach::every);
}

QList<Sale> SqliteSaleRepository::getPendingSales()
{
    // Oldest first. Lines are fetched per sale, so sales already synced cost nothing here.
    return readSales(m_database, R"sql(
        SELECT * FROM sale WHERE sync_status = 'pending_sync' ORDER BY created_date ASC
    )sql",
                     QString(), SaleReach::some);
}

PendingSaleCounts SqliteSaleRepository::countPendingSales()
{
    return pendingSaleCountsOf(m_database);
}

QCoro::Task<PendingSaleCounts> SqliteSaleRepository::readPendingSaleCounts()
{
    if (!m_backgroundReads)
        co_return countPendingSales();
    // Captures nothing, so the count uses the connection it is given and touches no member of this
    // repository from the background.
    auto count = [](ReadConnection &connection) { return pendingSaleCountsOf(connection); };
    co_return co_await m_backgroundReads->read(std::move(count));
}

PendingSaleCounts SqliteSaleRepository::pendingSaleCountsOf(StatementSource &source)
{
    // As the records read these rows: a sale without payment rows is paid by its own method; a
    // method or origin is compared as `paymentMethodFromString` and the sale read them; a status
    // stored as text by earlier versions is a confirmed sale.
    StatementLease query = source.statement(R"sql(
        SELECT COUNT(*),
               COALESCE(SUM(s.origin = 'app' OR CASE
                   WHEN EXISTS (SELECT 1 FROM payment p WHERE p.sale_id = s.id)
                   THEN EXISTS (SELECT 1 FROM payment p WHERE p.sale_id = s.id
                       AND lower(COALESCE(p.payment_method_id, 'cash'))
                           IN ('app', 'foodvoucher', 'voucher'))
                   ELSE lower(COALESCE(s.payment_method, 'cash'))
                       IN ('app', 'foodvoucher', 'voucher') END), 0),
               COALESCE(SUM(typeof(s.status) <> 'text' AND COALESCE(s.status, 2) = 3), 0),
               COALESCE(SUM(s.surcharge_value > 0), 0)
        FROM sale s WHERE s.sync_status = 'pending_sync'
    )sql");
    // An aggregate without GROUP BY returns exactly one row, even with no pending sales, so the
    // result of the step needs no test. SUM over no rows is NULL, which the COALESCE calls turn
    // into 0. One sale can count in several columns: a cancelled app sale adds to the first three.
    query->executeStep();
    return {.pending = query->getColumn(0).getInt(),
            .needingPaymentMapping = query->getColumn(1).getInt(),
            .cancelled = query->getColumn(2).getInt(),
            .withSurcharge = query->getColumn(3).getInt()};
}

void SqliteSaleRepository::markSalesAsSynced(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    // SQLite binds a bounded number of parameters per statement.
    constexpr qsizetype chunk = 500;
    TransactionGuard transaction(m_database.database());
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        // The last chunk takes what is left: 1200 ids are updated as 500, 500 and 200.
        const qsizetype count = std::min(chunk, ids.size() - start);
        std::string placeholders;
        for (qsizetype i = 0; i < count; ++i)
            placeholders += i == 0 ? "?" : ", ?";
        // A listed sale that has a surcharge or is not confirmed is passed over without an error
        // and keeps its sync status, so the caller cannot assume that all ids were marked.
        StatementLease update =
            m_database.statement("UPDATE sale SET sync_status = 'synced' WHERE id IN (" +
                                 placeholders + ") AND surcharge_value = 0 AND status = 2");
        for (qsizetype i = 0; i < count; ++i)
            update->bind(int(i + 1), text(ids[start + i]));
        update->exec();
    }
    // One commit for all chunks: a failure in a later one undoes the earlier ones too.
    transaction.commit();
}

// Sales already synced keep the branch they were sent with. A single statement is atomic in
// SQLite, so no transaction guard is needed for it.
void SqliteSaleRepository::movePendingSalesToBranch(const QString &fromBranchId,
                                                    const QString &toBranchId)
{
    StatementLease update = m_database.statement("UPDATE sale SET branch_owner_id = ? WHERE "
                                                 "branch_owner_id = ? AND sync_status <> 'synced'");
    update->bind(1, text(toBranchId));
    update->bind(2, text(fromBranchId));
    update->exec();
}

} // namespace pellacorda
