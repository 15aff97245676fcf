// Cost of the reports over a shop's three years: 1,000,000 sales over 36 months (1 to 3 lines
// over 5,000 products, 1 or 2 payments, their sale movements in 1,000 sessions, one in twenty
// with an authorised discount). Each read is measured beside a floor that reads the same rows
// with bare prepared statements and sums them in a plain loop. The period reads run on a worker
// thread; the longest time the UI thread was held at once during the screen's load is shown too.
#include "bench_timing.h"
#include "core/config/preferences_store.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/reports/application/report_provider.h"
#include "features/reports/domain/sold_products_output.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "ratio_reporter.h"
#include "support/await_task.h"
#include "ui_thread_hold.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pellacorda {
namespace {

// The worst hold seen by any iteration of the load benchmark, in milliseconds. main prints it
// after the run, so it stays 0 when that benchmark is filtered out.
double longestHeldMs = 0;

constexpr int saleCount = 1000000;
constexpr int productCount = 5000;
constexpr int sessionCount = 1000;
// Sale n is booked in session n / 1,000. The division leaves no remainder, so the last sale,
// 999,999, still falls in session 999, the last one written.
constexpr int salesPerSession = saleCount / sessionCount;

using bench::numbered;

// Both ends of the data are fixed, and `now` also stands in for the clock of the provider and of
// the floors. The real date would move the windows past the stored sales and change what is
// measured.
const QDateTime firstSale(QDate(2023, 3, 21), QTime(8, 0));
const QDateTime now(QDate(2026, 3, 20), QTime(18, 0));

// Gives local time with no offset, at a fixed width down to the millisecond, so that comparing two
// texts in SQL orders them as the times themselves.
QString localText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Writes the whole shop in one transaction, since a commit per row would make the filling far
// slower. Each statement is prepared once and reset after every row, because SQLite refuses new
// bindings on a statement that has been stepped and not reset.
void fill(DatabaseService &database)
{
    // About 94.6 million seconds, held in 64 bits: the products below reach nearly 10^14 before
    // they are divided. Multiplying first keeps the precision that dividing first would drop.
    const qint64 span = firstSale.secsTo(now);
    SQLite::Database &connection = database.database();
    TransactionGuard transaction(connection);
    SQLite::Statement product(connection, "INSERT INTO product (id, sellable_name, "
                                          "sellable_barcode, sellable_price, sellable_code, "
                                          "unit_name, stock_quantity, created_date) VALUES "
                                          "(?, ?, '', 4.5, ?, 'UN', 0, '2023-01-01T08:00:00.000')");
    for (int p = 0; p < productCount; ++p) {
        product.bind(1, numbered("prod-", p));
        product.bind(2, numbered("Produto ", p));
        product.bind(3, numbered("C", p));
        product.exec();
        product.reset();
    }
    SQLite::Statement session(connection,
                              "INSERT INTO cash_session (id, operator_id, operator_name, "
                              "opened_at, closed_at, status, initial_amount, declared_cash) "
                              "VALUES (?, 'op', 'Ana', ?, ?, 'closed', 100, 250.5)");
    for (int s = 0; s < sessionCount; ++s) {
        const QDateTime opened = firstSale.addSecs(span * s / sessionCount);
        // Sessions follow one another, each closing a minute before the next opens, roughly 26
        // hours apart. Sales come about 95 seconds apart, so a session's last sale still falls
        // before its close.
        const QDateTime closed = firstSale.addSecs(span * (s + 1) / sessionCount - 60);
        session.bind(1, numbered("cx-", s));
        session.bind(2, localText(opened).toStdString());
        session.bind(3, localText(closed).toStdString());
        session.exec();
        session.reset();
    }
    SQLite::Statement sale(connection,
                           "INSERT INTO sale (id, created_date, status, total_amount, "
                           "discount_value, paid_value, change, payment_method, operator_name, "
                           "discount_authorized_by, discount_authorized_by_name) "
                           "VALUES (?, ?, 2, ?, ?, ?, ?, ?, 'Ana', ?, ?)");
    SQLite::Statement item(connection, "INSERT INTO sale_item (id, sale_id, product_id, "
                                       "product_name, quantity, item_sale_price, total_price) "
                                       "VALUES (?, ?, ?, ?, ?, 4.5, ?)");
    SQLite::Statement payment(connection, "INSERT INTO payment (id, sale_id, payment_method_id, "
                                          "value, created_date) VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement movement(connection,
                               "INSERT INTO cash_movement (id, session_id, type, amount, "
                               "payment_method, reference_id, created_at) "
                               "VALUES (?, ?, 'sale', ?, ?, ?, ?)");
    SQLite::Statement receipt(connection, "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
    for (int n = 0; n < saleCount; ++n) {
        const std::string id = numbered("sale-", n);
        const std::string time =
            localText(firstSale.addSecs(span * qint64(n) / saleCount)).toStdString();
        const int lines = 1 + n % 3;
        double total = 0;
        for (int l = 0; l < lines; ++l) {
            // The three possible lines are offset by 0, 131 and 262, all below 5,000, so a sale
            // never repeats a product. Sale 1 has two lines: product 7 with quantity 2 and product
            // 138 with quantity 1, a total of 13.5.
            const int p = (n * 7 + l * 131) % productCount;
            const double quantity = 1 + (n + l) % 2;
            const std::string itemId = id + "-" + std::to_string(l);
            item.bind(1, itemId);
            item.bind(2, id);
            item.bind(3, numbered("prod-", p));
            item.bind(4, numbered("Produto ", p));
            item.bind(5, quantity);
            item.bind(6, quantity * 4.5);
            item.exec();
            item.reset();
            total += quantity * 4.5;
        }
        // Multiples of 20 are even and split sales are odd, so a discounted sale always has a
        // single cash payment.
        const bool discounted = n % 20 == 0;
        const double discount = discounted ? 1 : 0;
        const double net = total - discount;
        const bool split = n % 2 == 1;
        // An unsplit sale hands over 3 more than it owes and gets it back as change; a split one
        // pays exactly, 2 of it by pix. Sale 0 totals 4.5, less 1 of discount is 3.5, paid with
        // 6.5 in cash. Sale 1 pays its 13.5 as 11.5 in cash and 2 by pix.
        const std::pair<const char *, double> paid[] = {{"cash", split ? net - 2 : net + 3},
                                                        {"pix", 2}};
        sale.bind(1, id);
        sale.bind(2, time);
        sale.bind(3, total);
        sale.bind(4, discount);
        sale.bind(5, net + (split ? 0 : 3));
        sale.bind(6, split ? 0.0 : 3.0);
        sale.bind(7, "cash");
        if (discounted) {
            sale.bind(8, "adm-1");
            sale.bind(9, "Carla");
        } else {
            // Binds NULL explicitly, because reset keeps the earlier bindings: without this, the
            // sales after a discounted one would inherit its authoriser.
            sale.bind(8);
            sale.bind(9);
        }
        sale.exec();
        sale.reset();
        receipt.bind(1, id);
        receipt.exec();
        receipt.reset();
        for (int k = 0; k < (split ? 2 : 1); ++k) {
            const auto &[method, value] = paid[k];
            // A sale uses a method at most once, so the method is enough to tell its payments
            // apart, and the movement's id follows from the payment's.
            const std::string paymentId = id + "-" + method;
            payment.bind(1, paymentId);
            payment.bind(2, id);
            payment.bind(3, method);
            payment.bind(4, value);
            payment.bind(5, time);
            payment.exec();
            payment.reset();
            movement.bind(1, "m-" + paymentId);
            movement.bind(2, numbered("cx-", n / salesPerSession));
            // The payment row holds the cash handed over, while the movement holds what stays in
            // the drawer once the change is out: 6.5 against 3.5 for sale 0. In a split sale there
            // is no change and the two agree.
            movement.bind(3, split || k > 0 ? value : net);
            movement.bind(4, method);
            movement.bind(5, id);
            movement.bind(6, time);
            movement.exec();
            movement.reset();
        }
    }
    transaction.commit();
}

// Ignores the output: the load never sends anything out.
struct NoOutput : SoldProductsOutput
{
    QCoro::Task<QString> output(SoldProductsReport, ReportPeriod, int, bool) override
    {
        co_return QString();
    }
};

// The storage and services the benchmarks share. Members are declared in dependency order, as
// later ones hold on to earlier ones, and they are destroyed in reverse, so the folder goes last,
// after the database inside it. The constructor body fills the database once every member exists.
struct Shop
{
    Shop()
    {
        std::fprintf(stderr, "writing %d sales...\n", saleCount);
        bench::Stopwatch watch;
        fill(database);
        std::fprintf(stderr, "written in %.1f s\n", watch.seconds());
        operatorSession.initialize();
        operatorSession.bindCompany(QStringLiteral("adm-1"), false, QStringLiteral("Ana"));
    }

    QTemporaryDir folder;
    DatabaseService database{folder.filePath(QStringLiteral("bench.db"))};
    BackgroundReader reads{database};
    SqliteReportRepository reports{database, reads};
    PreferencesStore preferences{folder.filePath(QStringLiteral("prefs.ini"))};
    LocalAccessModeStore accessModes{preferences};
    // The identity lookup finds nobody, whatever it is asked; the operator comes from the
    // bindCompany call in the constructor.
    OperatorSessionProvider operatorSession{
        [](QString, QString) -> QCoro::Task<std::optional<OperatorIdentity>> {
            co_return std::nullopt;
        },
        accessModes};
    NoOutput output;
    // The clock returns the fixed `now`, so the provider works out the same period for a filter as
    // periodOf gives the floors.
    ReportProvider provider{{reports, reports, reports, output}, operatorSession, [] {
                                return TimePoint(
                                    std::chrono::milliseconds(now.toMSecsSinceEpoch()));
                            }};
};

// Built on the first call and kept until the program ends, so the million sales are written once
// however many benchmarks run, and not at all if none does.
Shop &shop()
{
    static Shop instance;
    return instance;
}

ReportPeriod periodOf(ReportFilter filter)
{
    return reportPeriod(filter, now);
}

// The floors read the period by its own text bounds.
void bindPeriod(SQLite::Statement &query, int first, const ReportPeriod &period)
{
    // Fills two neighbouring placeholders, `first` and the one after it. The floors' SQL includes
    // the start and excludes the end, so a row on the boundary of two periods counts in one of
    // them.
    query.bind(first, localText(period.start).toStdString());
    query.bind(first + 1, localText(period.end).toStdString());
}

// Reads one row per payment, so the amounts of a sale paid in two parts enter the sum twice. The
// result is there to make every column be read, not as a figure to compare with the report's. The
// unary plus on status keeps SQLite from using an index on that column, leaving the date range to
// drive the search.
double summaryFloor(const ReportPeriod &period)
{
    SQLite::Statement query(shop().database.database(),
                            "SELECT s.total_amount, s.discount_value, s.surcharge_value, s.change, "
                            "p.value FROM sale s LEFT JOIN payment p ON p.sale_id = s.id "
                            "WHERE +s.status = 2 AND s.created_date >= ? AND s.created_date < ? "
                            "ORDER BY s.created_date, s.id, p.created_date, p.id");
    bindPeriod(query, 1, period);
    double sum = 0;
    while (query.executeStep()) {
        sum += query.getColumn(0).getDouble() - query.getColumn(1).getDouble() +
               query.getColumn(2).getDouble() - query.getColumn(3).getDouble() +
               query.getColumn(4).getDouble();
    }
    return sum;
}

// Groups by sale and product, so a product sold in two sales gives two rows rather than one.
// Totals are rounded to whole cents before they are added, 9.0 becoming 900, which keeps the SQL
// sum exact.
double soldProductsFloor(const ReportPeriod &period)
{
    SQLite::Statement query(
        shop().database.database(),
        "SELECT i.product_id, SUM(i.quantity), SUM(CAST(ROUND(i.total_price * 100) AS INTEGER)) "
        "FROM sale v JOIN sale_item i ON i.sale_id = v.id "
        "WHERE +v.status = 2 AND v.created_date >= ? AND v.created_date < ? "
        "GROUP BY v.id, i.product_id ORDER BY v.created_date DESC, v.id DESC");
    bindPeriod(query, 1, period);
    double sum = 0;
    while (query.executeStep())
        sum += query.getColumn(1).getDouble() + double(query.getColumn(2).getInt64());
    return sum;
}

// Matches the one sale in twenty that fill writes with both a discount and an authoriser.
double discountsFloor(const ReportPeriod &period)
{
    SQLite::Statement query(shop().database.database(),
                            "SELECT discount_value FROM sale WHERE +status = 2 AND "
                            "discount_value > 0 AND discount_authorized_by IS NOT NULL AND "
                            "created_date >= ? AND created_date < ? ORDER BY created_date DESC");
    bindPeriod(query, 1, period);
    double sum = 0;
    while (query.executeStep())
        sum += query.getColumn(0).getDouble();
    return sum;
}

// The period applies to the closing time, so a session opened before the period counts if it
// closed within it.
double closingsFloor(const ReportPeriod &period)
{
    SQLite::Statement query(shop().database.database(),
                            "SELECT initial_amount FROM cash_session WHERE status = 'closed' AND "
                            "closed_at >= ? AND closed_at < ? ORDER BY closed_at DESC");
    bindPeriod(query, 1, period);
    double sum = 0;
    while (query.executeStep())
        sum += query.getColumn(0).getDouble();
    return sum;
}

// A split sale has two movements in its session, so DISTINCT folds them into one sale id; without
// it the join to payments would give four rows instead of two. SQLite does not reorder the tables
// of a CROSS JOIN, so the session's own sales drive the lookups by id.
double sessionFloor(const std::string &session)
{
    SQLite::Statement query(shop().database.database(),
                            "SELECT s.total_amount, p.value FROM "
                            "(SELECT DISTINCT reference_id AS sale_id FROM cash_movement "
                            " WHERE session_id = ? AND type = 'sale') booked "
                            "CROSS JOIN sale s ON s.id = booked.sale_id "
                            "LEFT JOIN payment p ON p.sale_id = s.id WHERE s.status = 2");
    query.bind(1, session);
    double sum = 0;
    while (query.executeStep())
        sum += query.getColumn(0).getDouble() + query.getColumn(1).getDouble();
    return sum;
}

template <typename Read> void measure(benchmark::State &state, Read read)
{
    // Builds the shop before the timed loop starts; otherwise the first benchmark to run would
    // count the writing of the whole database in its own time.
    shop();
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
}

// Registers each read next to its floor, whose name is the read's label plus bench::floorSuffix,
// so renaming one means renaming both. The periods come from the fixed `now` alone, so registering
// does not touch the shop.
void registerAll()
{
    const std::pair<const char *, ReportFilter> windows[] = {{"today", ReportFilter::today},
                                                             {"7 days", ReportFilter::last7Days},
                                                             {"a month", ReportFilter::lastMonth}};
    for (const auto &[name, filter] : windows) {
        const ReportPeriod period = periodOf(filter);
        const std::string label = std::string("summary of ") + name;
        // The period is captured by copy because the benchmark runs after this function has
        // returned. The inner lambda may capture by reference, since measure calls it while its
        // surroundings are still alive.
        bench::registerRepeated(label, [period](benchmark::State &state) {
            measure(state,
                    [&] { return fixtures::awaitTask(shop().reports.summary(period)).salesCount; });
        });
        bench::registerRepeated(label + bench::floorSuffix, [period](benchmark::State &state) {
            measure(state, [&] { return summaryFloor(period); });
        });
    }
    const ReportPeriod month = periodOf(ReportFilter::lastMonth);
    bench::registerRepeated("soldProducts of a month", [month](benchmark::State &state) {
        measure(state, [&] {
            return fixtures::awaitTask(shop().reports.soldProducts(month)).items().size();
        });
    });
    bench::registerRepeated(std::string("soldProducts of a month") + bench::floorSuffix,
                            [month](benchmark::State &state) {
                                measure(state, [&] { return soldProductsFloor(month); });
                            });
    bench::registerRepeated("discountAuthorizations of a month", [month](benchmark::State &state) {
        measure(state, [&] {
            return fixtures::awaitTask(shop().reports.discountAuthorizations(month)).size();
        });
    });
    bench::registerRepeated(std::string("discountAuthorizations of a month") + bench::floorSuffix,
                            [month](benchmark::State &state) {
                                measure(state, [&] { return discountsFloor(month); });
                            });
    bench::registerRepeated("closings of a month", [month](benchmark::State &state) {
        measure(state, [&] { return fixtures::awaitTask(shop().reports.closings(month)).size(); });
    });
    bench::registerRepeated(
        std::string("closings of a month") + bench::floorSuffix,
        [month](benchmark::State &state) { measure(state, [&] { return closingsFloor(month); }); });
    // Session 500 holds sales 500,000 to 500,999: 1,000 sales, half of them split, hence 1,500
    // payments. This read returns its result directly, with no task to await, and its floor must
    // name the same session.
    bench::registerRepeated("sessionSummary of a busy session", [](benchmark::State &state) {
        measure(state,
                [] { return shop().reports.sessionSummary(QStringLiteral("cx-500")).salesCount; });
    });
    bench::registerRepeated(
        std::string("sessionSummary of a busy session") + bench::floorSuffix,
        [](benchmark::State &state) { measure(state, [] { return sessionFloor("cx-500"); }); });
    bench::registerRepeated("load of last month", [](benchmark::State &state) {
        measure(state, [] {
            const double held = bench::longestUiThreadHoldMs(
                [] { fixtures::awaitTask(shop().provider.load(ReportFilter::lastMonth)); });
            // Keeps the maximum over every iteration and repetition, as a single long hold is what
            // a user would notice and an average would hide it. The summary is read only once the
            // load has been awaited.
            longestHeldMs = std::max(longestHeldMs, held);
            return shop().provider.summary()->salesCount;
        });
    });
    // The floor of the load adds the summary, discount and closing floors, run one after the other
    // on the calling thread. The sold products floor is not part of it.
    bench::registerRepeated(
        std::string("load of last month") + bench::floorSuffix, [month](benchmark::State &state) {
            measure(state, [&] {
                return summaryFloor(month) + discountsFloor(month) + closingsFloor(month);
            });
        });
}

} // namespace
} // namespace pellacorda

// The application object comes first because the awaited tasks need Qt's event handling. The hold
// is printed after the run, once the load benchmark has had its chance to record it; missing the
// goal does not change the exit code.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    pellacorda::registerAll();
    const int result = pellacorda::bench::runWithRatios(argc, argv);
    std::printf("UI thread held at most %.1f ms at once during the loads of last month (goal 50 "
                "ms)\n",
                pellacorda::longestHeldMs);
    return result;
}
