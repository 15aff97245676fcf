/*
 * Builds one `DashboardData` from the tables of sales, payments, sale items, products and cash
 * sessions. `loadDashboard` passes the reader a closure that runs a `DashboardLoad` on the
 * connection it is given; the constructor fixes the date ranges and `run` fills the result query
 * by query. The period, payment and product queries fetch a text window wider than the wanted
 * days, then keep the rows whose local date, found by the shared `LocalTimeReader`, falls inside.
 * Amounts are added as whole cents and become reais only in the result.
 */
#include "features/dashboard/infrastructure/sqlite_dashboard_repository.h"

#include "core/storage/background_reader.h"
#include "core/utils/money.h"
#include "features/dashboard/domain/dashboard_payment_keys.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace pellacorda {
namespace {

// Bound as the status in every sale query here, so sales with another status reach no figure.
constexpr int confirmedStatus = 2;

// The local calendar day and hour of a sale's time.
struct LocalSlot
{
    QDate date;
    int hour = 0;
};

// Reads stored sale times as local dates and hours. The program writes zone-less local texts
// ("2025-03-15T12:00:00.123"), whose date and hour are their own digits unless the local clock
// skipped that hour; those are resolved once per hour through the calendar. Any other text goes
// through the full ISO-8601 reader, zones included.
class LocalTimeReader
{
public:
    // Returns none for a text that cannot be placed; the callers then leave that row out.
    std::optional<LocalSlot> read(const char *text)
    {
        const std::optional<WallClockHour> digits = hourDigits(text);
        // `hourDigits` has matched 13 characters by now, so `text + 13` points at worst to the
        // terminator.
        if (digits && isWallClockRest(text + 13))
            return resolve(*digits);
        // The digits of a text with a zone may not be the local ones: "2025-03-15T01:30:00Z" is
        // still 14 March a few hours west of UTC.
        const auto time = parseIsoTimestamp(QString::fromUtf8(text));
        if (!time)
            return std::nullopt;
        const QDateTime local = toLocalDateTime(*time);
        return LocalSlot{local.date(), local.time().hour()};
    }

private:
    struct WallClockHour
    {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
    };

    // Reads `length` digits; stops at the first other character, the end of the text included.
    static bool readNumber(const char *text, int length, int &value)
    {
        value = 0;
        for (int i = 0; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    }

    static std::optional<WallClockHour> hourDigits(const char *text)
    {
        WallClockHour digits;
        // Each test runs only when the characters before it matched, so a short text ends the
        // chain at its terminator and is not read beyond it.
        if (!readNumber(text, 4, digits.year) || text[4] != '-' ||
            !readNumber(text + 5, 2, digits.month) || text[7] != '-' ||
            !readNumber(text + 8, 2, digits.day) || (text[10] != 'T' && text[10] != ' ') ||
            !readNumber(text + 11, 2, digits.hour))
            return std::nullopt;
        return digits;
    }

    // ":mm", then optionally ":ss" and a fraction after a dot, and nothing else: the texts the
    // program writes. A zone, other separators or blanks are left to the full reader.
    static bool isWallClockRest(const char *rest)
    {
        int minute = 0;
        int second = 0;
        if (rest[0] != ':' || !readNumber(rest + 1, 2, minute) || minute > 59)
            return false;
        rest += 3;
        if (*rest == ':') {
            if (!readNumber(rest + 1, 2, second) || second > 59)
                return false;
            rest += 3;
            if (*rest == '.') {
                ++rest;
                // A dot needs at least one digit after it; "12:00:00." is left to the full reader.
                if (*rest < '0' || *rest > '9')
                    return false;
                while (*rest >= '0' && *rest <= '9')
                    ++rest;
            }
        }
        return *rest == '\0';
    }

    std::optional<LocalSlot> resolve(const WallClockHour &digits)
    {
        const int key = ((digits.year * 100 + digits.month) * 100 + digits.day) * 100 + digits.hour;
        const auto known = m_hours.constFind(key);
        if (known != m_hours.constEnd())
            return *known;
        std::optional<LocalSlot> slot;
        const QDate date(digits.year, digits.month, digits.day);
        if (date.isValid() && digits.hour < 24) {
            // As the full reader does: the instant of that wall-clock time, read back in local
            // time, so an hour the clock skipped lands where the calendar puts it.
            const QDateTime wall(date, QTime(digits.hour, 0), Qt::LocalTime);
            if (wall.isValid()) {
                const QDateTime local = QDateTime::fromSecsSinceEpoch(wall.toSecsSinceEpoch());
                slot = LocalSlot{local.date(), local.time().hour()};
            }
        }
        // A failure is stored as none too, so an impossible date such as 30 February is worked out
        // once however many rows carry it.
        m_hours.insert(key, slot);
        return slot;
    }

    QHash<int, std::optional<LocalSlot>> m_hours; // by yyyyMMddHH
};

// A half-open range of local days.
struct DayRange
{
    QDate start;
    QDate end;
    // 1 March to 1 April holds 31 March but not 1 April, so adjoining periods share no day and no
    // sale counts in both.
    bool contains(const QDate &date) const { return start <= date && date < end; }
};

QString windowText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-ddT00:00:00"));
}

// The text window of a read: the range widened by a day on each side, as zone-less local texts.
// Texts only narrow the rows; each row is then placed by its own local time.
void bindWindow(SQLite::Statement &query, const DayRange &range)
{
    // The placeholders are status, from, to, and each query that uses this must keep that order.
    // March 2025 binds "2025-02-28T00:00:00" and "2025-04-02T00:00:00"; the spare days let in rows
    // with a zone whose text shows a neighbouring date.
    query.bind(1, confirmedStatus);
    query.bind(2, windowText(range.start.addDays(-1)).toStdString());
    query.bind(3, windowText(range.end.addDays(1)).toStdString());
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromUtf8(column.getText());
}

qint64 centsOf(const SQLite::Column &column)
{
    return column.isNull() ? 0 : toCents(column.getDouble());
}

double reais(qint64 cents)
{
    return double(cents) / 100.0;
}

// What the payment breakdown needs of a sale: the net amount stands in when the sale has no
// payment rows, and the change is taken out of its cash rows.
struct MonthSaleMeta
{
    QString id;
    qint64 netCents = 0;
    qint64 changeCents = 0;
    QString paymentMethod;
    std::optional<QString> appName;
};

// Adds up one period and the one it is compared with. Only the current period counts its sales, as
// `KpiMetric` has no place for an earlier count; a sale outside both periods is ignored.
struct PeriodSums
{
    qint64 cents = 0;
    int count = 0;
    qint64 previousCents = 0;

    void add(const LocalSlot &slot,
             const DayRange &period,
             const DayRange &previous,
             int sales,
             qint64 amount)
    {
        if (period.contains(slot.date)) {
            count += sales;
            cents += amount;
        } else if (previous.contains(slot.date)) {
            previousCents += amount;
        }
    }
    KpiMetric metric() const { return {reais(cents), count, reais(previousCents)}; }
};

struct Counter
{
    qint64 cents = 0;
    int count = 0;
};

// One load, to be run once per object: `run` adds into member sums that start at zero, so a second
// call would count the sales twice.
class DashboardLoad
{
public:
    DashboardLoad(ReadConnection &database, int year, int month, TimePoint now)
        : m_database(database), m_year(year), m_month(month), m_now(toLocalDateTime(now))
    {
        const QDate today = m_now.date();
        // Months out of range roll into the neighbouring years.
        const QDate monthStart = QDate(year, 1, 1).addMonths(month - 1);
        m_yearRange = {QDate(year, 1, 1), QDate(year + 1, 1, 1)};
        m_previousYearRange = {QDate(year - 1, 1, 1), m_yearRange.start};
        m_monthRange = {monthStart, monthStart.addMonths(1)};
        // For January this is December of the year before.
        m_previousMonthRange = {monthStart.addMonths(-1), monthStart};
        m_todayRange = {today, today.addDays(1)};
        m_yesterdayRange = {today.addDays(-1), today};
        // The current month is shown up to today, any other month in full: on 15 March the daily
        // list has 15 points, while February of a common year has 28.
        m_daysShown = monthStart.daysInMonth();
        if (monthStart.year() == today.year() && monthStart.month() == today.month())
            m_daysShown = std::clamp(today.day(), 1, m_daysShown);
    }

    DashboardData run()
    {
        DashboardData data;
        data.selectedYear = m_year;
        data.selectedMonth = m_month;
        data.availableYears = availableYears();
        // Has to come before the figures, daily points and hourly buckets below, which read the
        // sums it leaves in the members.
        readPeriodSums();
        data.yearKpi = m_yearSums.metric();
        data.monthKpi = m_monthSums.metric();
        data.todayKpi = m_todaySums.metric();
        // Days without a sale still get a point, with zero amount and count, so the list has no
        // gaps.
        for (int day = 1; day <= m_daysShown; ++day) {
            const Counter &counter = m_days[size_t(day)];
            data.dailySales.append(
                {day, m_monthRange.start.addDays(day - 1), reais(counter.cents), counter.count});
        }
        for (int hour = 0; hour < 24; ++hour)
            data.hourlySales.append(
                {hour, reais(m_hours[size_t(hour)].cents), m_hours[size_t(hour)].count});
        const std::vector<MonthSaleMeta> sales = monthSales();
        data.paymentBreakdown = paymentBreakdown(sales);
        data.topProducts = topProducts();
        data.operationalHealth = operationalHealth();
        data.generatedAt = m_now;
        return data;
    }

private:
    // From the newest of the latest sale's year, the current and the selected year down to the
    // oldest of the earliest sale's year, the current and the selected year.
    QList<int> availableYears()
    {
        const int current = m_now.date().year();
        int low = current;
        int high = current;
        // The unary plus keeps the planner on the date index, which also gives the order. Only
        // texts that start with a digit can be dates; a blank row must not hide the oldest sale.
        constexpr auto earliest = "SELECT created_date FROM sale WHERE +status = ? AND "
                                  "created_date BETWEEN '0' AND ':' ORDER BY created_date LIMIT 1";
        constexpr auto latest = "SELECT created_date FROM sale WHERE +status = ? AND "
                                "created_date BETWEEN '0' AND ':' ORDER BY created_date DESC "
                                "LIMIT 1";
        if (const auto year = yearOfFirstRow(earliest))
            low = std::min(low, *year);
        if (const auto year = yearOfFirstRow(latest))
            high = std::max(high, *year);
        QList<int> years;
        // Years between the bounds are listed whether they had sales or not: sales from 2022 to
        // 2024, the current year 2025 and 2027 selected give 2027 down to 2022.
        for (int year = std::max(high, m_year); year >= std::min(low, m_year); --year)
            years.append(year);
        return years;
    }

    // None when no sale matches or its time cannot be read; the caller then keeps the current year
    // as that bound.
    std::optional<int> yearOfFirstRow(const char *sql)
    {
        StatementLease query = m_database.statement(sql);
        query->bind(1, confirmedStatus);
        if (!query->executeStep())
            return std::nullopt;
        const auto slot = m_times.read(query->getColumn(0).getText());
        return slot ? std::optional<int>(slot->date.year()) : std::nullopt;
    }

    // One read over the previous year, the previous month and yesterday at once, each row placed
    // by its own local time.
    void readPeriodSums()
    {
        // In SQL one NULL operand makes the whole sum NULL, hence the zero for each missing
        // amount: total 50, no discount and surcharge 2.50 give 5250. Rounding each sale to cents
        // here lets the later sums be exact integer additions.
        constexpr auto sql = R"sql(
            SELECT created_date,
                   CAST(ROUND((IFNULL(total_amount, 0) - IFNULL(discount_value, 0)
                               + IFNULL(surcharge_value, 0)) * 100) AS INTEGER) AS cents
            FROM sale
            WHERE +status = ? AND created_date >= ? AND created_date < ?)sql";
        // Today does not follow the selection, so its range can lie outside the selected years.
        // With 2023 selected in 2025 the rows run from January 2022 through today; the unwanted
        // ones between are dropped by `PeriodSums::add`.
        const QDate from = std::min(
            {m_previousYearRange.start, m_previousMonthRange.start, m_yesterdayRange.start});
        const QDate to = std::max({m_yearRange.end, m_monthRange.end, m_todayRange.end});
        StatementLease query = m_database.statement(sql);
        bindWindow(*query, {from, to});
        while (query->executeStep()) {
            if (const auto slot = m_times.read(query->getColumn(0).getText()))
                addSales(*slot, 1, query->getColumn(1).getInt64());
        }
    }

    void addSales(const LocalSlot &slot, int sales, qint64 cents)
    {
        // The three sums are independent: a sale made today counts in all of them when the current
        // month is selected.
        m_yearSums.add(slot, m_yearRange, m_previousYearRange, sales, cents);
        m_monthSums.add(slot, m_monthRange, m_previousMonthRange, sales, cents);
        m_todaySums.add(slot, m_todayRange, m_yesterdayRange, sales, cents);
        if (!m_monthRange.contains(slot.date))
            return;
        // With today the 15th, a sale dated the 20th of this month has no daily point, yet it
        // stays in the month's figure and in the hourly buckets.
        if (slot.date.day() <= m_daysShown) {
            m_days[size_t(slot.date.day())].cents += cents;
            m_days[size_t(slot.date.day())].count += sales;
        }
        m_hours[size_t(slot.hour)].cents += cents;
        m_hours[size_t(slot.hour)].count += sales;
    }

    std::vector<MonthSaleMeta> monthSales()
    {
        constexpr auto sql = "SELECT id, created_date, total_amount, discount_value, "
                             "surcharge_value, change, payment_method, app_name FROM sale "
                             "WHERE +status = ? AND created_date >= ? AND created_date < ?";
        StatementLease query = m_database.statement(sql);
        bindWindow(*query, m_monthRange);
        std::vector<MonthSaleMeta> sales;
        while (query->executeStep()) {
            const auto slot = m_times.read(query->getColumn(1).getText());
            // Drops the rows that only the widened text window let in.
            if (!slot || !m_monthRange.contains(slot->date))
                continue;
            // SQLite reads a NULL as 0.0 here, so a missing discount or surcharge changes nothing.
            // 50 less 5 plus 2.50 gives 4750 cents.
            const qint64 net =
                toCents(query->getColumn(2).getDouble() - query->getColumn(3).getDouble() +
                        query->getColumn(4).getDouble());
            sales.push_back({QString::fromUtf8(query->getColumn(0).getText()), net,
                             centsOf(query->getColumn(5)),
                             QString::fromUtf8(query->getColumn(6).getText()),
                             optionalText(query->getColumn(7))});
        }
        return sales;
    }

    struct PaymentRow
    {
        QString method;
        qint64 cents = 0;
    };

    // Splits the month's takings by payment key. Recorded payments are used where a sale has them,
    // its own method and net amount otherwise, so the two sources are not added together for one
    // sale.
    QList<PaymentBreakdownSlice> paymentBreakdown(const std::vector<MonthSaleMeta> &sales)
    {
        if (sales.empty())
            return {};
        constexpr auto sql = R"sql(
            SELECT p.sale_id, p.payment_method_id, p.value
            FROM payment p JOIN sale s ON s.id = p.sale_id
            WHERE +s.status = ? AND s.created_date >= ? AND s.created_date < ?
            ORDER BY p.sale_id, p.created_date, p.id)sql";
        // Leads from a sale's id to its place in `sales`; `payments` uses the same places, so
        // `payments[i]` belongs to `sales[i]`.
        QHash<QString, int> saleIndex;
        for (size_t i = 0; i < sales.size(); ++i)
            saleIndex.insert(sales[i].id, int(i));
        std::vector<std::vector<PaymentRow>> payments(sales.size());
        {
            StatementLease query = m_database.statement(sql);
            bindWindow(*query, m_monthRange);
            while (query->executeStep()) {
                if (query->getColumn(0).isNull())
                    continue;
                const auto sale =
                    saleIndex.constFind(QString::fromUtf8(query->getColumn(0).getText()));
                // The query uses the widened window, while `sales` holds only those of the month
                // itself. A payment of any other sale finds no place and is skipped.
                if (sale == saleIndex.constEnd())
                    continue;
                payments[size_t(*sale)].push_back({QString::fromUtf8(query->getColumn(1).getText()),
                                                   centsOf(query->getColumn(2))});
            }
        }

        std::map<QString, qint64> totals;
        for (size_t i = 0; i < sales.size(); ++i) {
            const MonthSaleMeta &sale = sales[i];
            if (payments[i].empty()) {
                // Less than one cent opens no entry, so a free sale does not produce an empty
                // slice.
                if (sale.netCents >= 1)
                    totals[dashboardPaymentKey(sale.paymentMethod, sale.appName)] += sale.netCents;
                continue;
            }
            // Cash rows hold what was handed over, so the change comes off them in turn until it
            // is used up. With 30 in change, cash rows of 20 and 50 count as 0 and 40. Other
            // methods keep their full amount.
            qint64 changeLeft = sale.changeCents;
            for (const PaymentRow &payment : payments[i]) {
                // The query reads no app name with a payment, so the sale's name is used, and all
                // app payments of one sale fall under one key.
                const QString key = dashboardPaymentKey(payment.method, sale.appName);
                qint64 cents = payment.cents;
                if (key == QLatin1String("cash") && changeLeft > 0) {
                    const qint64 taken = std::min(cents, changeLeft);
                    cents -= taken;
                    changeLeft -= taken;
                }
                if (cents >= 1)
                    totals[key] += cents;
            }
        }

        qint64 total = 0;
        for (const auto &[key, cents] : totals)
            total += cents;
        // Also guards the division by `total` below when no sale left a countable amount.
        if (total <= 0)
            return {};
        std::vector<std::pair<QString, qint64>> ordered;
        for (const auto &[key, cents] : totals) {
            if (cents > 0)
                ordered.emplace_back(key, cents);
        }
        // Largest first; equal amounts by key, in character-code order (`totals` is sorted so).
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        QList<PaymentBreakdownSlice> slices;
        // Shares are of the amounts counted here, not of the month's net figure: 3000 of 4000
        // cents is 75 percent.
        for (const auto &[key, cents] : ordered)
            slices.append({key, paymentLabelForKey(key), reais(cents),
                           double(cents) / double(total) * 100.0});
        return slices;
    }

    // Every line of the month's sales, summed per product. A product is named as in its latest
    // sale (by stored time, then sale id), the smallest name of that sale's lines.
    QList<TopProductMetric> topProducts()
    {
        constexpr auto sql = R"sql(
            SELECT v.created_date, v.id, i.product_id, i.product_name, i.quantity,
                   CAST(ROUND(i.total_price * 100) AS INTEGER) AS cents
            FROM sale v
            JOIN sale_item i ON i.sale_id = v.id
            WHERE +v.status = ? AND v.created_date >= ? AND v.created_date < ?)sql";
        // The running sums of one product, with the time and id of the sale that currently gives
        // its name.
        struct Accumulator
        {
            bool seen = false;
            std::string latestTime;
            std::string latestSale;
            std::optional<std::string> name;
            double quantity = 0;
            qint64 cents = 0;
        };
        std::unordered_map<std::string, Accumulator> products;
        StatementLease query = m_database.statement(sql);
        bindWindow(*query, m_monthRange);
        while (query->executeStep()) {
            // SQLite owns this text and keeps it only until the next step, which is why
            // `latestTime` stores a copy.
            const char *time = query->getColumn(0).getText();
            const auto slot = m_times.read(time);
            if (!slot || !m_monthRange.contains(slot->date))
                continue;
            Accumulator &product = products[query->getColumn(2).getString()];
            // A NULL quantity or price is read as 0, so such a line adds nothing but can still
            // supply the name.
            product.quantity += query->getColumn(4).getDouble();
            product.cents += query->getColumn(5).getInt64();
            const std::string sale = query->getColumn(1).getString();
            const SQLite::Column nameColumn = query->getColumn(3);
            const std::optional<std::string> name =
                nameColumn.isNull() ? std::nullopt : std::optional(nameColumn.getString());
            const int order = std::string_view(time).compare(product.latestTime);
            // The query has no order, so the rule must give the same name whichever line comes
            // first. A sale of 10 March replaces the name from 8 March; at equal times the greater
            // sale id wins.
            if (!product.seen || order > 0 || (order == 0 && sale > product.latestSale)) {
                product.seen = true;
                product.latestTime = time;
                product.latestSale = sale;
                product.name = name;
            } else if (order == 0 && sale == product.latestSale && name &&
                       (!product.name || *name < *product.name)) {
                product.name = name; // as MIN over the sale's lines, in byte order
            }
        }

        // All products are returned, not just the leading ones: the provider sorts them again by
        // the chosen figure before taking five, and a product that leads by quantity may stand far
        // down by revenue.
        QList<TopProductMetric> metrics;
        for (const auto &[id, product] : products) {
            // A missing or blank name is shown as "Produto". Products are still kept apart by
            // their id, so several entries may carry that name.
            const QString name =
                product.name ? QString::fromStdString(*product.name).trimmed() : QString();
            metrics.append({name.isEmpty() ? QStringLiteral("Produto") : name, product.quantity,
                            reais(product.cents)});
        }
        // The hash map yields its products in no set order, so the list is ordered here: revenue,
        // then quantity, then lower-cased name.
        std::sort(metrics.begin(), metrics.end(), [](const auto &a, const auto &b) {
            if (a.revenue != b.revenue)
                return a.revenue > b.revenue;
            if (a.quantity != b.quantity)
                return a.quantity > b.quantity;
            return a.name.toLower() < b.name.toLower();
        });
        return metrics;
    }

    // The statement must name its result `cnt`, and must have one placeholder when a status is
    // given. Without a row or with a NULL result the count is 0.
    int count(const char *sql, std::optional<int> status = std::nullopt)
    {
        StatementLease query = m_database.statement(sql);
        if (status)
            query->bind(1, *status);
        if (!query->executeStep() || query->getColumn("cnt").isNull())
            return 0;
        return query->getColumn("cnt").getInt();
    }

    // Describes the tables as they stand at the time of the read; the selected month and year play
    // no part.
    OperationalHealth operationalHealth()
    {
        OperationalHealth health;
        {
            // If several sessions are open, the one opened last gives the operator. A session
            // without an operator name still counts as open.
            StatementLease session = m_database.statement(
                "SELECT operator_name FROM cash_session WHERE status = ? ORDER BY opened_at DESC "
                "LIMIT 1");
            session->bind(1, "open");
            if (session->executeStep()) {
                health.hasOpenCashSession = true;
                health.operatorName = optionalText(session->getColumn(0));
            }
        }
        // Written as two ranges so the sync-state index skips the synced sales.
        health.pendingSyncSales = count("SELECT COUNT(*) AS cnt FROM sale WHERE +status = ? AND "
                                        "(sync_status < 'synced' OR sync_status > 'synced')",
                                        confirmedStatus);
        // A NULL `sync_status` satisfies neither this comparison nor the two ranges above, so such
        // a row is not counted as pending.
        health.pendingSyncProducts = count(
            "SELECT COUNT(*) AS cnt FROM product WHERE is_active = 1 AND sync_status <> 'synced'");
        health.outOfStockProducts = count(
            "SELECT COUNT(*) AS cnt FROM product WHERE is_active = 1 AND stock_quantity <= 0");
        // A minimum that is zero, negative or NULL falls back to 5: 4 in stock without a minimum
        // is low, and so is 8 with a minimum of 10. Asking for more than 0 keeps a product from
        // counting as both low and out of stock.
        health.lowStockProducts = count(
            "SELECT COUNT(*) AS cnt FROM product WHERE is_active = 1 AND stock_quantity > 0 AND "
            "stock_quantity <= (CASE WHEN stock_min > 0 THEN stock_min ELSE 5 END)");
        return health;
    }

    ReadConnection &m_database;
    const int m_year;
    const int m_month;
    const QDateTime m_now;
    DayRange m_yearRange;
    DayRange m_previousYearRange;
    DayRange m_monthRange;
    DayRange m_previousMonthRange;
    DayRange m_todayRange;
    DayRange m_yesterdayRange;
    int m_daysShown = 0;
    // Shared by all the queries of a load, so an hour resolved for the period sums is already
    // known when the payments and products are read.
    LocalTimeReader m_times;
    PeriodSums m_yearSums;
    PeriodSums m_monthSums;
    PeriodSums m_todaySums;
    // Indexed by the day of the month, 1 to 31; place 0 stays unused.
    std::array<Counter, 32> m_days{};
    std::array<Counter, 24> m_hours{};
};

} // namespace

SqliteDashboardRepository::SqliteDashboardRepository(BackgroundReader &reads) : m_reads(reads) {}

QCoro::Task<DashboardData>
SqliteDashboardRepository::loadDashboard(int year, int month, TimePoint now)
{
    // The closure copies its three values, so it refers to no local of this coroutine whenever it
    // is called. The date ranges and `generatedAt` all rest on the one `now` passed in, so a load
    // that runs across midnight does not mix two days.
    auto readFigures = [year, month, now](ReadConnection &connection) {
        return DashboardLoad(connection, year, month, now).run();
    };
    co_return co_await m_reads.read(std::move(readFigures));
}

} // namespace pellacorda
