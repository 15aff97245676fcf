// The sales history's reads (a period a page at a time from SQL, a search over the compact index)
// against the reading they replace: every stored sale read whole, newest first, and filtered sale
// by sale. The same sales in the same order on random histories, before and after more sales are
// stored and after the stored sales are replaced.
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"

#include "core/storage/background_reader.h"
#include "support/await_task.h"
#include "support/sale_store_fixture.h"
#include "support/scoped_time_zone.h"

#include <QRandomGenerator>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;

// ---- The reference: today's reading of the history ----

std::optional<qint64> referenceNumber(const QString &query)
{
    // Drops at most one leading '#' and parses the rest as a decimal. "#12" and "000012" both give
    // 12; a lone "#" leaves nothing to parse and gives no number, as does text such as "sale-1".
    QStringView digits(query);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The rule a search must follow: a blank search keeps the sale, a number equal to the sale's
// display number keeps it, and otherwise the query must occur in one of its texts. A number that
// misses still goes on to the texts, so "12" also finds a sale whose id contains 12.
bool referenceFinds(const Sale &sale, const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return true;
    const std::optional<qint64> number = referenceNumber(query);
    if (number && *number == saleDisplayNumber(sale.receiptNumber(), sale.id()))
        return true;
    // Both sides are lowered by Qt, which folds accented letters too: "ÁL" becomes "ál" and is
    // found in "álvaro núñez". Accents themselves still count, so "a" does not stand for "á".
    QStringList texts = {sale.id().toLower(), sale.operatorName().toLower(),
                         sale.customerDisplayName().toLower(),
                         paymentMethodLabel(sale.paymentMethod()).toLower()};
    // The methods of the payment rows are searched besides the sale's own, since the random sales
    // draw the two independently.
    for (const SalePayment &payment : sale.payments())
        texts.append(paymentMethodLabel(payment.method()).toLower());
    if (sale.appName())
        texts.append(sale.appName()->toLower());
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&query](const QString &text) { return text.contains(query); });
}

// Filters without sorting, so the result keeps the order of `every` and the comparison also checks
// the order among sales created at the same instant.
QStringList referenceIds(const QList<Sale> &every, const SalesHistoryQuery &query)
{
    const std::optional<TimePoint> start = salesPeriodStart(query.period, query.now);
    QStringList ids;
    for (const Sale &sale : every) {
        // The start is inclusive, and a period without a start lets the sale through whatever its
        // date.
        if ((!start || sale.createdAt() >= *start) && referenceFinds(sale, query.search))
            ids.append(sale.id());
    }
    return ids;
}

QStringList idsOf(const QList<Sale> &sales)
{
    QStringList ids;
    for (const Sale &sale : sales)
        ids.append(sale.id());
    return ids;
}

// ---- Random histories ----

class SalesHistoryReaderTest : public ::testing::Test, public fixtures::SaleStoreFixture
{
public:
    SalesHistoryReaderTest()
    {
        for (const char *customer : {"Álvaro Núñez", "maria clara", "Zoë"}) {
            // The ids are "cli-" plus the name, which lets a random sale refer to a customer by id
            // alone. "cli-ninguém", used further down, has no row here.
            SQLite::Statement insert(database(), "INSERT INTO customer (id, name) VALUES (?, ?)");
            insert.bind(1, std::string("cli-") + customer);
            insert.bind(2, customer);
            insert.exec();
        }
    }

    QString pick(const QStringList &choices)
    {
        // Needs a non-empty list, because an empty one has no valid index.
        return choices[random.bounded(int(choices.size()))];
    }

    // A sale written as the store and older versions left them: ties in the creation time,
    // sales without a receipt number, a customer's name only in the customer table, no payment
    // rows, an app, several payments.
    void storeRandomSale()
    {
        // About one id in eight has capitals and a "Ç", so that a search for "-ç" depends on
        // lowering letters outside ASCII. The running count at the end keeps ids unique, while the
        // random prefix keeps their order apart from the order of storing.
        const QString id = random.bounded(8) == 0
                               ? QStringLiteral("VENDA-%1-Ç").arg(stored)
                               : QStringLiteral("%1-sale-%2").arg(random.bounded(1000)).arg(stored);
        // Not reset when the sales are deleted, so later ids differ from the deleted ones.
        ++stored;
        // There are 45 instants to draw from, so any batch of 50 sales or more has to contain
        // ties.
        const TimePoint created = times[random.bounded(int(times.size()))];
        // A parameter left unbound is NULL in SQLite, which is how the optional columns below stay
        // empty. ?3 fills both dates, and ?8 fills the app's name and id and decides the origin.
        SQLite::Statement sale(database(), R"sql(
            INSERT INTO sale (id, user_id, operator_id, operator_name, created_date,
                              confirmed_date, total_amount, paid_value, payment_method, client_id,
                              client_name, customer_name, app_name, status, sync_status, origin, app_id)
            VALUES (?1, 'op', 'op', ?2, ?3, ?3, 10, 10, ?4, ?5, ?6, ?7, ?8, ?9, 'pending_sync',
                    CASE WHEN ?8 IS NULL THEN 'store' ELSE 'app' END, ?8)
        )sql");
        sale.bind(1, id.toStdString());
        // Drawn before the chance test, so the random sequence advances equally whether or not the
        // name is stored. About one sale in ten has no operator name.
        const QString operatorName = pick({"Ana", "BRUNO", "José Müller", "Carla"});
        if (random.bounded(10) > 0)
            sale.bind(2, operatorName.toStdString());
        sale.bind(3, localIsoTimestamp(created).toStdString());
        sale.bind(4, pick({"cash", "pix", "credit_card", "debitCard"}).toStdString());
        // Case 0 stores only a customer id, once without a matching customer; case 1 adds a name
        // of its own, possibly blank, beside the id; case 2 has a name and no id. The two
        // remaining values leave the sale without any customer.
        switch (random.bounded(5)) {
        case 0:
            sale.bind(5,
                      pick({"cli-Álvaro Núñez", "cli-maria clara", "cli-ninguém"}).toStdString());
            break;
        case 1:
            sale.bind(5, "cli-Zoë");
            sale.bind(6, pick({"Maria Clara", "  ", "MARIANA"}).toStdString());
            break;
        case 2:
            sale.bind(7, pick({"Élvis", "joão"}).toStdString());
            break;
        default:
            break;
        }
        if (random.bounded(4) == 0)
            sale.bind(8, pick({"iFood", "Rappi"}).toStdString());
        sale.bind(9, random.bounded(6) == 0 ? 3 : 2);
        sale.exec();
        // About one sale in six gets no row here and so has no receipt number.
        if (random.bounded(6) > 0) {
            SQLite::Statement receipt(database(),
                                      "INSERT INTO sale_receipt_number (sale_id) VALUES (?)");
            receipt.bind(1, id.toStdString());
            receipt.exec();
        }
        SQLite::Statement item(database(), R"sql(
            INSERT INTO sale_item (id, sale_id, sellable_id, product_id, product_name, quantity,
                                   item_sale_price, total_price)
            VALUES (?1 || '-i', ?1, 'arroz', 'arroz', 'Arroz', 1, 10, 10)
        )sql");
        item.bind(1, id.toStdString());
        item.exec();
        // Gives 0, 1 or 2 rows. With none the loop does not run, so the division below has no zero
        // divisor; with two, each carries 5.
        const int payments = random.bounded(3);
        for (int i = 0; i < payments; ++i) {
            SQLite::Statement payment(database(), R"sql(
                INSERT INTO payment (id, sale_id, payment_method_id, value, paid_value,
                                     created_date)
                VALUES (?1, ?2, ?3, ?4, ?4, '2026-03-05T08:00:00.000')
            )sql");
            payment.bind(1, (id + QStringLiteral("-p%1").arg(i)).toStdString());
            payment.bind(2, id.toStdString());
            payment.bind(3,
                         pick({"cash", "pix", "creditCard", "debito", "dinheiro"}).toStdString());
            payment.bind(4, 10.0 / payments);
            payment.exec();
        }
    }

    // Reads the stored sales anew on each call but keeps asking the same `reader`, so whatever
    // that object holds from earlier calls has to keep up with the changed store.
    void expectSameAsReference(int queries)
    {
        const QList<Sale> every = sales.getAllSales();
        for (int i = 0; i < queries; ++i) {
            const QString search =
                random.bounded(4) == 0
                    ? QString()
                    : pick({"#12",        "12",     "000012",  " ana ", "ÁL",     "consumidor",
                            "dinheiro",   "cartão", "CRÉDITO", "ifood", "sale-1", "-ç",
                            "mari",       "é",      "7",       "#",     "zoë",    "operador padrão",
                            "aplicativo", "voucher"});
            // Periods and searches are drawn independently, so the run mixes searches within a
            // period with searches over the whole history.
            const SalesHistoryQuery query{.period =
                                              allSalesPeriodFilters[size_t(random.bounded(3))],
                                          .search = search,
                                          .now = now};
            SCOPED_TRACE(QStringLiteral("%1 / %2")
                             .arg(salesPeriodFilterName(query.period), search)
                             .toStdString());
            const SalesHistoryList found = awaitTask(reader.find(query));
            const QStringList expected = referenceIds(every, query);
            // The count the list reports is compared before toList() reads its sales, so a wrong
            // count is told apart from wrong contents.
            ASSERT_EQ(found.size(), expected.size());
            ASSERT_EQ(idsOf(found.toList()), expected);
        }
    }

    // Declared ahead of `times`, as members are initialised in this order and the local times
    // there are meant in this zone.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
    // A fixed seed makes each run draw the same histories and searches, so a failure can be
    // repeated.
    QRandomGenerator random{20260305};
    int stored = 0;
    // This initialiser also sets `now`, the moment passed with the queries, so the instants and
    // the clock belong together.
    std::vector<TimePoint> times = [this] {
        now = fixtures::localTime(2026, 3, 5, 14, 7);
        const TimePoint midnight = fixtures::localTime(2026, 3, 5, 0, 0);
        // Edges of the periods: midnight and a microsecond before it, seven days before midnight
        // (604800 s) and one second earlier, and a moment 30 hours after `now`.
        std::vector<TimePoint> at = {midnight, midnight - std::chrono::microseconds(1),
                                     midnight - std::chrono::seconds(604800),
                                     midnight - std::chrono::seconds(604801),
                                     now + std::chrono::hours(30)};
        // Steps of 397 minutes from nine days before midnight. The last, 39 × 397 = 15483 minutes
        // on, falls at 18:03 on 6 March, so some of these also lie after `now`.
        for (int i = 0; i < 40; ++i)
            at.push_back(midnight - std::chrono::hours(9 * 24) + std::chrono::minutes(397 * i));
        return at;
    }();
    // Stands before the reader that refers to it, so it is built first and destroyed last.
    BackgroundReader backgroundReads{service()};
    SqliteSalesHistoryReader reader{service(), backgroundReads};
};

TEST_F(SalesHistoryReaderTest, EveryFilterAndSearchFindsWhatReadingEverySaleFinds)
{
    for (int i = 0; i < 300; ++i)
        storeRandomSale();
    expectSameAsReference(120);

    // Sales stored after the first search are found by the next ones.
    for (int i = 0; i < 90; ++i)
        storeRandomSale();
    expectSameAsReference(60);

    // Another account's data: every sale replaced by others.
    database().exec("DELETE FROM sale; DELETE FROM sale_item; DELETE FROM payment; "
                    "DELETE FROM sale_receipt_number");
    // The count has reached 390 by now, so the new ids share none with the sales just deleted.
    for (int i = 0; i < 50; ++i)
        storeRandomSale();
    expectSameAsReference(40);
}

TEST_F(SalesHistoryReaderTest, PagesPastTheFirstAreTheListsOwnEvenAfterLaterSales)
{
    for (int i = 0; i < 150; ++i)
        storeRandomSale();
    // Taken before the further sales are stored: this is the order the list must keep.
    const QStringList every = idsOf(sales.getAllSales());
    const SalesHistoryList found =
        awaitTask(reader.find({.period = SalesPeriodFilter::all, .search = QString(), .now = now}));
    ASSERT_EQ(found.size(), 150);
    for (int i = 0; i < 20; ++i)
        storeRandomSale();
    // Read out of order, as a scroll bar dragged about reads them.
    for (qsizetype index : {qsizetype(140), qsizetype(40), qsizetype(100), qsizetype(33)}) {
        ASSERT_NE(found.at(index), nullptr);
        EXPECT_EQ(found.at(index)->id(), every[index]);
    }
    // The store holds 170 sales by now, yet the list still gives the 150 it was found with.
    EXPECT_EQ(idsOf(found.toList()), every);
}

} // namespace
} // namespace pellacorda
