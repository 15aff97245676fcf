/*
 * Turns rows of the local SQLite database into sales summaries, products sold, authorised
 * discounts and cash closings. A period read leases a statement, binds a window a day wider than
 * the period on both sides, and then drops the rows whose stored time lies outside the exact
 * period. The two summary reads share one column layout and one summing loop, which relies on the
 * rows of a sale being next to each other. The period reads and the list of session summaries go
 * through the background reader, while a single session's summary runs directly on the database
 * service.
 */
#include "features/reports/infrastructure/sqlite_report_repository.h"

#include "core/domain/errors.h"
#include "core/domain/payment_method.h"
#include "core/logging/app_logger.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/utils/money.h"
#include "features/pdv/domain/sale.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>

namespace pellacorda {
namespace {

// Each sale with its payments, one row per payment (one row without any), in the order the
// summary takes them. The period's reads keep the created-date index (the unary plus keeps the
// planner off the status index, which would walk every confirmed sale).
constexpr std::string_view periodSalesSql =
    "SELECT s.rowid, s.id, s.created_date, s.total_amount, s.discount_value, s.surcharge_value, "
    "s.change, s.app_name, p.id, p.payment_method_id, p.value "
    "FROM sale s LEFT JOIN payment p ON p.sale_id = s.id "
    "WHERE +s.status = ? AND s.created_date >= ? AND s.created_date < ? "
    "ORDER BY s.created_date, s.id, p.created_date, p.id";

// A sale is booked with one sale movement per kept amount, so its id is taken once; the
// session's movements lead, so only its own sales are looked at.
constexpr std::string_view sessionSalesSql =
    "SELECT s.rowid, s.id, s.created_date, s.total_amount, s.discount_value, s.surcharge_value, "
    "s.change, s.app_name, p.id, p.payment_method_id, p.value "
    "FROM (SELECT DISTINCT m.reference_id AS sale_id FROM cash_movement m "
    "      WHERE m.session_id = ? AND m.type = ?) booked "
    "CROSS JOIN sale s ON s.id = booked.sale_id "
    "LEFT JOIN payment p ON p.sale_id = s.id "
    "WHERE s.status = ? "
    "ORDER BY s.created_date, s.id, p.created_date, p.id";

// Positions in the select lists of both sale queries above. The two lists must keep the same
// columns in the same order, since one loop reads either of them through these numbers.
enum SaleColumn {
    saleRowId,
    saleId,
    saleCreatedDate,
    totalAmount,
    discountValue,
    surchargeValue,
    change,
    appName,
    paymentId,
    paymentMethodId,
    paymentValue
};

// Each product within each sale, newest sale first.
constexpr std::string_view soldProductsSql =
    "SELECT v.rowid, v.id, v.created_date, i.product_id, p.sellable_code AS code, "
    "MIN(i.product_name) AS description, SUM(i.quantity) AS quantity, "
    "SUM(CAST(ROUND(i.total_price * 100) AS INTEGER)) AS cents "
    "FROM sale v JOIN sale_item i ON i.sale_id = v.id LEFT JOIN product p ON p.id = i.product_id "
    "WHERE +v.status = 2 AND v.created_date >= ? AND v.created_date < ? "
    "GROUP BY v.id, i.product_id ORDER BY v.created_date DESC, v.id DESC";

// Positions in the select list of `soldProductsSql`; a column added or moved there must be moved
// here too.
enum SoldColumn {
    soldRowId,
    soldSaleId,
    soldCreatedDate,
    productId,
    code,
    description,
    quantity,
    cents
};

// The window is the same as the other reads': a stored time within a day of the period, which
// every zone's offset is, so the rows kept are the same as over the whole table.
constexpr std::string_view discountsSql =
    "SELECT sale.rowid, sale.id, sale.created_date, sale.operator_name, "
    "sale.discount_authorized_by_name, sale.discount_value, receipt.number AS receipt_number "
    "FROM sale LEFT JOIN sale_receipt_number receipt ON receipt.sale_id = sale.id "
    "WHERE +sale.status = 2 AND sale.discount_value > 0 AND sale.discount_authorized_by IS NOT "
    "NULL "
    "AND sale.created_date >= ? AND sale.created_date < ? "
    "ORDER BY sale.created_date DESC";

// Positions in the select list of `discountsSql`, in the same order.
enum DiscountColumn {
    discountRowId,
    discountSaleId,
    discountCreatedDate,
    operatorName,
    authorizedByName,
    discountAmount,
    receiptNumber
};

// The time bounds only narrow the rows by text; the exact check and the final order are made on
// the parsed times in `readClosings`.
constexpr std::string_view closingsSql =
    "SELECT rowid, id, closed_at, operator_name, initial_amount, declared_cash FROM cash_session "
    "WHERE status = ? AND closed_at >= ? AND closed_at < ? ORDER BY closed_at DESC";

// Positions in the select list of `closingsSql`, in the same order.
enum ClosingColumn {
    closingRowId,
    closingId,
    closedAt,
    closingOperator,
    initialAmount,
    declaredCash
};

// The reads run on worker threads as well; the log's entries belong to the UI thread.
void logBadValue(const QString &message)
{
    AppLogger &logger = AppLogger::instance();
    if (QThread::currentThread() == logger.thread()) {
        logger.error(QStringLiteral("REPORTS"), message);
        return;
    }
    // The message is captured by value because the caller usually throws right after this, long
    // before the UI thread takes the queued call.
    QMetaObject::invokeMethod(
        &logger, [message] { AppLogger::instance().error(QStringLiteral("REPORTS"), message); },
        Qt::QueuedConnection);
}

QString textOf(SQLite::Statement &row, int column)
{
    return QString::fromStdString(row.getColumn(column).getString());
}

std::optional<QString> optionalText(SQLite::Statement &row, int column)
{
    if (row.getColumn(column).isNull())
        return std::nullopt;
    return textOf(row, column);
}

// Where a row came from, for the log and the error: "sale 12 (id x)".
QString rowName(const char *table, SQLite::Statement &row, int rowIdColumn, int idColumn)
{
    return QStringLiteral("%1 %2 (id %3)")
        .arg(QString::fromLatin1(table), textOf(row, rowIdColumn), textOf(row, idColumn));
}

// A stored amount, which must be a number.
double
amountOf(SQLite::Statement &row, int column, const char *table, int rowIdColumn, int idColumn)
{
    // SQLite columns can hold values of another type than declared, and reading text such as "abc"
    // as a double would quietly give 0. NULL is refused here as well, so a column that may be NULL
    // has to be tested before the call.
    const int type = row.getColumn(column).getType();
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        const QString where = rowName(table, row, rowIdColumn, idColumn);
        logBadValue(
            QStringLiteral("Valor inválido na coluna %1 de %2: %3")
                .arg(QString::fromUtf8(row.getColumnName(column)), where, textOf(row, column)));
        // The log entry names the table and row for support, while the error speaks of a sale or a
        // shift and gives only the id. A table other than "sale" is worded as a shift, so a new
        // caller with a third table needs its own wording.
        const QString owner =
            qstrcmp(table, "sale") == 0 ? QStringLiteral("da venda") : QStringLiteral("do turno");
        throw FormatError(
            QStringLiteral("Valor inválido na coluna %1 %2 %3.")
                .arg(QString::fromUtf8(row.getColumnName(column)), owner, textOf(row, idColumn)));
    }
    return row.getColumn(column).getDouble();
}

// Decides whether stored times lie in a period. A time stored as local wall-clock text lies
// between two local midnights exactly when its day does, so such a text is checked by its digits
// alone; any other text (with a zone, say) is read whole.
class PeriodFilter
{
public:
    // The end day itself is outside. With a start on 1 May and an end on 4 May, a plain local text
    // of 3 May at 23:59:59 is in and one of 4 May at 00:00:00 is out.
    explicit PeriodFilter(const ReportPeriod &period)
        : m_period(period), m_firstDay(period.start.date()), m_endDay(period.end.date())
    {
    }

    // None when the text does not read.
    std::optional<bool> contains(const char *text) const
    {
        // The short way spares most of the parsing for each row. A text it does not recognise is
        // not refused, only passed on to the full parser below.
        if (const std::optional<QDate> day = localDay(text))
            return m_firstDay <= *day && *day < m_endDay;
        const std::optional<TimePoint> time = parseIsoTimestamp(QString::fromUtf8(text));
        if (!time)
            return std::nullopt;
        return m_period.contains(*time);
    }

private:
    // The day of "yyyy-MM-ddTHH:mm:ss" with an optional fraction and nothing else, when the date
    // and the time are valid.
    static std::optional<QDate> localDay(const char *text)
    {
        // Reads `count` digits from position `at` as a number, or gives -1 as soon as one is not a
        // digit. For "14" the value goes from 0 to 1 and then to 1 * 10 + 4 = 14.
        const auto digits = [text](int at, int count) {
            int value = 0;
            for (int i = at; i < at + count; ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return -1;
                value = value * 10 + (text[i] - '0');
            }
            return value;
        };
        const std::size_t length = std::strlen(text);
        // The length is tested first, so the fixed positions after it are known to lie inside the
        // text. The 19 characters are the date, the T and the time down to the seconds.
        if (length < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
            text[16] != ':')
            return std::nullopt;
        if (length > 19) {
            // A fraction needs its separator and at least one digit: a length of 20 would be the
            // separator alone. A zone such as "Z" or "+02:00" also fails here, which sends the
            // text to the full parser.
            if ((text[19] != '.' && text[19] != ',') || length == 20)
                return std::nullopt;
            for (std::size_t i = 20; i < length; ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return std::nullopt;
            }
        }
        const int hour = digits(11, 2);
        const int minute = digits(14, 2);
        const int second = digits(17, 2);
        const QDate day(digits(0, 4), digits(5, 2), digits(8, 2));
        // None here means "not a plain local time", so even a second of 60 is left for the full
        // parser to judge.
        if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
            second > 59)
            return std::nullopt;
        return day;
    }

    ReportPeriod m_period;
    QDate m_firstDay;
    QDate m_endDay;
};

// A stored time; one that does not read fails the whole read.
TimePoint
timeOf(SQLite::Statement &row, int column, const char *table, int rowIdColumn, int idColumn)
{
    // NULL goes to the parser as empty text, and the messages below then show it as empty quotes.
    const QString text = optionalText(row, column).value_or(QString());
    if (const std::optional<TimePoint> time = parseIsoTimestamp(text))
        return *time;
    const QString where = rowName(table, row, rowIdColumn, idColumn);
    logBadValue(QStringLiteral("Data inválida na coluna %1 de %2: \"%3\"")
                    .arg(QString::fromUtf8(row.getColumnName(column)), where, text));
    throw FormatError(QStringLiteral("Data inválida em %1: %2").arg(where, text));
}

// Whether the stored time of a row lies in the period; one that does not read fails the whole
// read.
bool inPeriod(const PeriodFilter &filter,
              SQLite::Statement &row,
              int column,
              const char *table,
              int rowIdColumn,
              int idColumn)
{
    // The filter takes a C string and measures its length, so NULL is kept away from it and goes
    // to the raising call below.
    if (!row.getColumn(column).isNull()) {
        if (const std::optional<bool> inside = filter.contains(row.getColumn(column).getText()))
            return *inside;
    }
    timeOf(row, column, table, rowIdColumn, idColumn); // raises, naming the row
    return false;
}

// The period widened by a day on each side, as stored local times, for the index.
void bindWindow(SQLite::Statement &query, int first, const ReportPeriod &period)
{
    constexpr qint64 day = 24 * 60 * 60;
    const auto localText = [](const QDateTime &time) {
        return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    };
    // A period from 1 May to 4 May binds 30 April and 5 May when no clock change falls between.
    // The fixed-width form makes comparing text the same as comparing local times. Two
    // neighbouring parameters are filled, `first` and the one after it, and the caller still has
    // to check each row against the exact period.
    query.bind(first, localText(period.start.addSecs(-day)));
    query.bind(first + 1, localText(period.end.addSecs(day)));
}

// Cents under each payment key, in the order the keys were entered.
class CentsByKey
{
public:
    // These four start at zero so that they lead the list and are present even when no payment
    // used them.
    CentsByKey()
    {
        for (const char *key : {"cash", "pix", "creditCard", "debitCard"})
            m_entries.append({QString::fromLatin1(key), 0});
    }

    void add(const QString &key, qint64 cents)
    {
        // A plain search is enough for a handful of keys, and unlike a hash it keeps the order in
        // which they came.
        for (auto &[entryKey, sum] : m_entries) {
            if (entryKey == key) {
                sum += cents;
                return;
            }
        }
        m_entries.append({key, cents});
    }

    QList<QPair<QString, double>> inReais() const
    {
        QList<QPair<QString, double>> amounts;
        // Sums stay in whole cents until this point, so no binary rounding error builds up from
        // payment to payment.
        for (const auto &[key, cents] : m_entries)
            amounts.append({key, double(cents) / 100});
        return amounts;
    }

private:
    // The order of this list is part of the result, which is why it is not a map.
    QList<QPair<QString, qint64>> m_entries;
};

// Sums the sales of a statement of `periodSalesSql`'s columns, keeping the sales `keeps` accepts.
ReportSummary summarize(SQLite::Statement &query,
                        const std::function<bool(SQLite::Statement &)> &keeps)
{
    // A sale with three payments arrives as three rows that repeat its totals. The sale's own
    // amounts are therefore taken on its first row only, and each row then adds just its payment.
    // What is known about the current sale is carried from row to row in the variables below.
    int salesCount = 0;
    qint64 netCents = 0;
    qint64 discountCents = 0;
    CentsByKey byKey;
    // A copy, because the text that a column points to does not outlive the next step of the
    // statement.
    std::string currentSale;
    bool started = false;
    bool kept = false;
    qint64 changeLeft = 0;
    std::optional<QString> currentAppName;
    const auto amount = [&query](int column) {
        return amountOf(query, column, "sale", saleRowId, saleId);
    };
    while (query.executeStep()) {
        const char *id = query.getColumn(saleId).getText();
        // A new id means a new sale, which holds because both queries sort by creation date and
        // then by sale id. The `started` flag covers the first row, whose id could otherwise equal
        // the empty initial value.
        if (!started || currentSale != id) {
            started = true;
            currentSale = id;
            // Asked once per sale; the answer stands for its other payment rows too, so a sale is
            // kept or dropped as a whole.
            kept = keeps(query);
            if (!kept)
                continue;
            ++salesCount;
            const double discount = amount(discountValue);
            discountCents += toCents(discount);
            // A total of 50.00 with a discount of 5.00 and a surcharge of 2.00 adds 4700 cents.
            netCents += toCents(amount(totalAmount) - discount + amount(surchargeValue));
            // Change is stored on the sale but was paid out of its cash, so it is held here until
            // the sale's cash rows use it up. Setting it anew for each sale keeps one sale's rest
            // from reaching the next.
            changeLeft = toCents(amount(change));
            currentAppName = optionalText(query, appName);
        }
        if (!kept || query.getColumn(paymentId).isNull())
            continue; // a sale outside the period, or one without payment rows
        const QString key = paymentKeyOfStoredMethod(
            optionalText(query, paymentMethodId).value_or(QString()), currentAppName);
        qint64 cents = toCents(amount(paymentValue));
        // The change may be larger than one cash payment, so it is spread over them. With 5.00 of
        // change and cash rows of 2.00 and 50.00, the first row takes 200 cents and counts 0; the
        // second takes the other 300 and counts 4700.
        if (key == QLatin1String("cash") && changeLeft > 0) {
            const qint64 taken = std::min(cents, changeLeft);
            cents -= taken;
            changeLeft -= taken;
        }
        byKey.add(key, cents);
    }
    // Without this an empty period would come back with the four leading keys at zero instead of
    // no keys.
    if (salesCount == 0)
        return {};
    return {.salesCount = salesCount,
            .netTotal = double(netCents) / 100,
            .amountByPaymentKey = byKey.inReais(),
            .discountTotal = double(discountCents) / 100};
}

ReportSummary readSummary(ReadConnection &connection, const ReportPeriod &period)
{
    StatementLease query = connection.statement(periodSalesSql);
    query->bind(1, int64_t{SaleState::confirmed});
    bindWindow(*query, 2, period);
    const PeriodFilter filter(period);
    // The filter is captured by reference, which holds because the statement is read to its end
    // before this function returns.
    return summarize(*query, [&filter](SQLite::Statement &row) {
        return inPeriod(filter, row, saleCreatedDate, "sale", saleRowId, saleId);
    });
}

// A template so that the same read works on the database service, for the calling thread, and on a
// worker's read connection; either only has to offer `statement()`.
template <typename Connection>
ReportSummary readSessionSummary(Connection &connection, const QString &sessionId)
{
    StatementLease query = connection.statement(sessionSalesSql);
    query->bind(1, sessionId.toStdString());
    query->bind(2, "sale");
    query->bind(3, int64_t{SaleState::confirmed});
    // No date check: the query has already chosen the sales by their session, and a sale belongs
    // to it whenever it was created.
    return summarize(*query, [](SQLite::Statement &) { return true; });
}

SoldProductsReport readSoldProducts(ReadConnection &connection, const ReportPeriod &period)
{
    StatementLease query = connection.statement(soldProductsSql);
    bindWindow(*query, 1, period);
    const PeriodFilter filter(period);
    QList<SoldProduct> products;
    // Holds positions rather than pointers, since appending to `products` may move its elements.
    QHash<QString, qsizetype> indexOf;
    while (query->executeStep()) {
        if (!inPeriod(filter, *query, soldCreatedDate, "sale", soldRowId, soldSaleId))
            continue;
        const QString id = textOf(*query, productId);
        const double sold = amountOf(*query, quantity, "sale", soldRowId, soldSaleId);
        // The query rounds each line to cents before adding them, so lines of 1.25 and 2.50 arrive
        // as 375.
        const qint64 soldCents = query->getColumn(cents).getInt64();
        const auto found = indexOf.constFind(id);
        // Rows come one per sale and product, newest sale first. The first row of a product
        // therefore sets its description, and the older ones only add their quantity and cents.
        if (found != indexOf.cend()) {
            SoldProduct &product = products[*found];
            product.quantity += sold;
            product.cents += soldCents;
            continue;
        }
        indexOf.insert(id, products.size());
        products.append({.productId = id,
                         .code = optionalText(*query, code).value_or(QString()),
                         .description = textOf(*query, description),
                         .quantity = sold,
                         .cents = soldCents});
    }
    // The constructor replaces the newest-first order with the report order.
    return SoldProductsReport(std::move(products));
}

QList<DiscountAuthorizationEntry> readDiscountAuthorizations(ReadConnection &connection,
                                                             const ReportPeriod &period)
{
    StatementLease query = connection.statement(discountsSql);
    bindWindow(*query, 1, period);
    QList<DiscountAuthorizationEntry> entries;
    // Stands in for a NULL name only; a name stored as empty text stays empty.
    const QString unknown = QStringLiteral("Não informado");
    while (query->executeStep()) {
        // The parsed time is needed for the entry itself, so it is read whole here instead of
        // going through `PeriodFilter`.
        const TimePoint createdAt =
            timeOf(*query, discountCreatedDate, "sale", discountRowId, discountSaleId);
        if (!period.contains(createdAt))
            continue;
        entries.append(
            {.id = textOf(*query, discountSaleId),
             .operatorName = optionalText(*query, operatorName).value_or(unknown),
             .authorizedByName = optionalText(*query, authorizedByName).value_or(unknown),
             .receiptNumber =
                 query->getColumn(receiptNumber).isNull()
                     ? std::nullopt
                     : std::optional<qint64>(query->getColumn(receiptNumber).getInt64()),
             .createdAt = createdAt,
             .discountValue =
                 amountOf(*query, discountAmount, "sale", discountRowId, discountSaleId)});
    }
    return entries;
}

QList<ClosingSummary> readClosings(ReadConnection &connection, const ReportPeriod &period)
{
    StatementLease query = connection.statement(closingsSql);
    query->bind(1, "closed");
    bindWindow(*query, 2, period);
    QList<ClosingSummary> closings;
    const auto amount = [&query](int column) {
        return amountOf(*query, column, "cash_session", closingRowId, closingId);
    };
    while (query->executeStep()) {
        const TimePoint closed = timeOf(*query, closedAt, "cash_session", closingRowId, closingId);
        if (!period.contains(closed))
            continue;
        // A NULL declared cash is tested before `amount`, which would raise on it, and stays apart
        // from a counted 0.00. The initial amount has no such way out and must be a number.
        closings.append({.id = textOf(*query, closingId),
                         .operatorName = textOf(*query, closingOperator),
                         .closedAt = closed,
                         .initialAmount = amount(initialAmount),
                         .declaredCash = query->getColumn(declaredCash).isNull()
                                             ? std::nullopt
                                             : std::optional<double>(amount(declaredCash))});
    }
    // The query sorts by text, which is not the order in time once zones differ: "10:00+02:00"
    // sorts after "09:00Z" although it is an hour earlier. The stable sort keeps the query's order
    // for equal times.
    std::stable_sort(closings.begin(), closings.end(),
                     [](const ClosingSummary &left, const ClosingSummary &right) {
                         return left.closedAt > right.closedAt;
                     });
    return closings;
}

} // namespace

SqliteReportRepository::SqliteReportRepository(DatabaseService &database, BackgroundReader &reads)
    : m_database(database), m_reads(reads)
{
}

QCoro::Task<ReportSummary> SqliteReportRepository::summary(ReportPeriod period)
{
    // The period is captured by value, as the read runs later on another thread. The reads below
    // do the same.
    auto read = [period](ReadConnection &connection) { return readSummary(connection, period); };
    co_return co_await m_reads.read(std::move(read));
}

ReportSummary SqliteReportRepository::sessionSummary(const QString &sessionId)
{
    // Works on the caller's thread, and a bad amount raises here instead of becoming an empty slot
    // as in `sessionSummaries`.
    return readSessionSummary(m_database, sessionId);
}

QCoro::Task<QList<std::optional<ReportSummary>>>
SqliteReportRepository::sessionSummaries(QStringList sessionIds)
{
    auto read = [sessionIds](ReadConnection &connection) {
        QList<std::optional<ReportSummary>> summaries;
        for (const QString &id : sessionIds) {
            // One session that cannot be read must not cost the others. Its place is filled with
            // none, so the result at each position still belongs to the id at the same position.
            try {
                summaries.append(readSessionSummary(connection, id));
            } catch (const std::exception &) {
                summaries.append(std::nullopt);
            }
        }
        return summaries;
    };
    co_return co_await m_reads.read(std::move(read));
}

QCoro::Task<SoldProductsReport> SqliteReportRepository::soldProducts(ReportPeriod period)
{
    // Merging and sorting also happen inside the read, so the UI thread gets a finished report.
    auto read = [period](ReadConnection &connection) {
        return readSoldProducts(connection, period);
    };
    co_return co_await m_reads.read(std::move(read));
}

QCoro::Task<QList<DiscountAuthorizationEntry>>
SqliteReportRepository::discountAuthorizations(ReportPeriod period)
{
    auto read = [period](ReadConnection &connection) {
        return readDiscountAuthorizations(connection, period);
    };
    co_return co_await m_reads.read(std::move(read));
}

QCoro::Task<QList<ClosingSummary>> SqliteReportRepository::closings(ReportPeriod period)
{
    auto read = [period](ReadConnection &connection) { return readClosings(connection, period); };
    co_return co_await m_reads.read(std::move(read));
}

} // namespace pellacorda
