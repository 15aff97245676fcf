/*
 * Runs the SQLite report repository on a database filled around one day, 5 March 2025 in São
 * Paulo, and checks what its reads select, add up and sort. Sales go in through the sale store or
 * as raw rows; the period reads are then awaited as tasks, while the session summary returns
 * directly. Rows just outside the day are stored next to those inside, so that a wrong boundary
 * changes the figures. The last test stores times that cannot be read and checks both the
 * exception and the log entry.
 */
#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/storage/background_reader.h"
#include "core/utils/money.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "support/await_task.h"
#include "support/cash_register_fixture.h"
#include "support/sale_store_fixture.h"
#include "support/scoped_time_zone.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::localTime;
using Json = nlohmann::ordered_json;

// Noon is only a time within the day: the period runs from 00:00 on the 5th up to, but not
// including, 00:00 on the 6th. The QDateTime is local, so this has to be called while the
// fixture's zone is in force.
ReportPeriod fifthOfMarch()
{
    return reportPeriod(ReportFilter::today, QDateTime(QDate(2025, 3, 5), QTime(12, 0)));
}

// One product line of a sale. `name` is the text stored with the sale and may differ from sale to
// sale for the same product.
struct Line
{
    const char *product;
    const char *name;
    double quantity;
    double unitPrice;
};

// Sales written through the sale store, in São Paulo time, into an open session; rows the store
// cannot write (unknown payment texts, times that do not read, cancelled or foreign sales) are
// inserted raw beside them.
struct ReportReadsTest : ::testing::Test
{
    ReportReadsTest()
    {
        // The last argument is the code that the sold products report returns. The blanks given to
        // feijao must come back as they are, neither trimmed nor turned into an empty code.
        store.addProduct(QStringLiteral("feijao"), QStringLiteral("UN"), 100, false, "  ");
        store.addProduct(QStringLiteral("cafe"), QStringLiteral("KG"), 100, false, "CF-01");
        store.openSession();
    }

    // Builds a sale without saving it, so a test can still change fields, as the app sale does.
    // The total comes from the lines and the paid amount from the payments, but nothing here makes
    // them agree. The caller picks numbers for which paid equals total less discount plus change,
    // such as 120 = 100 - 0 + 20.
    SaleFields sale(const char *id,
                    TimePoint createdAt,
                    QList<Line> lines,
                    QList<SalePayment> payments,
                    double discount = 0,
                    double change = 0,
                    const char *authorizedBy = nullptr)
    {
        SaleFields fields = fixtures::counterSale(QString::fromLatin1(id));
        fields.items.clear();
        double total = 0;
        int index = 0;
        for (const Line &line : lines) {
            // Line ids follow the position, for example b-new-i0 to b-new-i2, so one sale can hold
            // the same product twice without an id clash.
            fields.items.append(
                fixtures::saleLine(fields.id, fields.id + QStringLiteral("-i%1").arg(index++),
                                   QString::fromLatin1(line.product), QString::fromUtf8(line.name),
                                   line.quantity, line.unitPrice));
            total += line.quantity * line.unitPrice;
        }
        // Rounded once, after the lines are added, so fractions of a cent are not lost line by
        // line.
        fields.totalAmount = round2(total);
        fields.discountValue = discount;
        fields.payments.clear();
        fields.paidAmount = 0;
        for (const SalePayment &payment : payments) {
            // The sale id is put in front of the payment id, giving a-change-p1 and
            // b-last-second-p1. The default "p1" can therefore recur across sales, and ids only
            // have to differ within one sale.
            fields.payments.append(fixtures::salePaymentOf(
                fields.id + QLatin1Char('-') + payment.id(), payment.method(), payment.value()));
            fields.paidAmount += payment.value();
        }
        fields.changeAmount = change;
        fields.createdAt = createdAt;
        if (authorizedBy)
            fields.discountAuthorizedBy = QString::fromLatin1(authorizedBy);
        return fields;
    }

    static SalePayment paid(PaymentMethod method, double value, const char *id = "p1")
    {
        return fixtures::salePaymentOf(QString::fromLatin1(id), method, value);
    }

    // Goes past the sale store, so its checks do not apply and only this one row is written.
    void insertRaw(const char *table, const Json &row) { insertRow(store.service(), table, row); }

    // A sale row the sale store would not write, with one payment in `method`.
    void insertRawSale(
        const char *id, const char *createdDate, const char *method, double value, int status = 2)
    {
        // The date text is stored exactly as given, which lets tests use UTC or unreadable times.
        // Status 2 is counted by the summary and 3, used for the cancelled sale, is not. No
        // sale_item row is written, so a test that needs a product must add one.
        insertRaw("sale", {{"id", id},
                           {"created_date", createdDate},
                           {"status", status},
                           {"total_amount", value},
                           {"paid_value", value},
                           {"payment_method", method}});
        insertRaw("payment", {{"id", std::string(id) + "-p"},
                              {"sale_id", id},
                              {"payment_method_id", method},
                              {"value", value},
                              {"created_date", createdDate}});
    }

    // The zone comes first so that it is in force while the other members are built and still set
    // when they are destroyed. After it, each member precedes those constructed from it: the
    // store, then the reader, then the repository.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
    fixtures::SaleStoreFixture store;
    BackgroundReader reads{store.service()};
    SqliteReportRepository reports{store.service(), reads};
};

TEST_F(ReportReadsTest, TheSummaryKeepsTheDaysConfirmedSalesAndTheirPaymentKeysInOrder)
{
    // 100.00 paid with 120.00 in cash: 20.00 change comes off the cash.
    store.save(sale("a-change", localTime(2025, 3, 5, 9, 0), {{"arroz", "Arroz", 1, 100}},
                    {paid(PaymentMethod::cash, 120)}, 0, 20));
    // The day's last instant; discounted 5.00, split over pix and debit.
    store.save(sale("b-last-second", localTime(2025, 3, 5, 23, 59, 59), {{"cafe", "Café", 0.5, 70}},
                    {paid(PaymentMethod::debitCard, 10, "p1"), paid(PaymentMethod::pix, 20, "p2")},
                    5, 0, "adm-1"));
    SaleFields app = sale("c-app", localTime(2025, 3, 5, 12, 0), {{"feijao", "Feijão", 2, 19}},
                          {paid(PaymentMethod::app, 38)});
    app.origin = SaleOrigin::app;
    app.appId = QStringLiteral("ifood");
    // The trailing blank is deliberate: it has to survive into the payment key "app:iFood ".
    app.appName = QStringLiteral("iFood ");
    app.appPaid = true;
    store.save(app);
    store.save(sale("d-next-midnight", localTime(2025, 3, 6, 0, 0), {{"arroz", "Arroz", 1, 7}},
                    {paid(PaymentMethod::creditCard, 7)}));
    store.save(sale("e-day-before", localTime(2025, 3, 4, 23, 59, 59), {{"arroz", "Arroz", 1, 9}},
                    {paid(PaymentMethod::creditCard, 9)}));
    // A payment text that is no known method must end up under the "other" key, not be dropped.
    insertRawSale("f-cheque", "2025-03-05T15:00:00.000", "Cheque", 12.5);
    insertRawSale("g-cancelled", "2025-03-05T16:00:00.000", "creditCard", 80, 3);
    // Stored in UTC: 01:30Z is 22:30 of the day before here.
    insertRawSale("h-utc-day-before", "2025-03-05T01:30:00Z", "creditCard", 11);

    const ReportSummary summary = fixtures::awaitTask(reports.summary(fifthOfMarch()));
    // The four are a-change, b-last-second, c-app and f-cheque. The four sales left out were all
    // paid by creditCard, so if one slipped in, that key would no longer be 0.
    EXPECT_EQ(summary.salesCount, 4);
    // Net means after discount and change: the first sale counts 100 of the 120 handed over, and
    // the second 0.5 × 70 - 5 = 30.
    EXPECT_DOUBLE_EQ(summary.netTotal, 100 + 30 + 38 + 12.5);
    EXPECT_DOUBLE_EQ(summary.discountTotal, 5);
    // The order is the report's own, not that of the payments: pix precedes debitCard although the
    // sale lists debit first. creditCard is present even at zero, and the app and "other" keys
    // come last.
    const QList<QPair<QString, double>> expected = {{"cash", 100},      {"pix", 20},
                                                    {"creditCard", 0},  {"debitCard", 10},
                                                    {"app:iFood ", 38}, {"other", 12.5}};
    EXPECT_EQ(summary.amountByPaymentKey, expected);
}

TEST_F(ReportReadsTest, APeriodWithoutSalesHasNoKeyAtAll)
{
    // A sale on the next day shows that the result is empty because of the period, not because the
    // table is.
    store.save(sale("a", localTime(2025, 3, 6, 8, 0), {{"arroz", "Arroz", 1, 10}},
                    {paid(PaymentMethod::cash, 10)}));
    const ReportSummary summary = fixtures::awaitTask(reports.summary(fifthOfMarch()));
    EXPECT_EQ(summary, ReportSummary{});
    EXPECT_TRUE(summary.amountByPaymentKey.isEmpty());
    // Asking for a key that is not in the list gives 0, so callers need not check for it first.
    EXPECT_EQ(summary.amountFor(QStringLiteral("cash")), 0);
}

TEST_F(ReportReadsTest, TheSessionSummaryCountsASaleWithTwoMovementsOnce)
{
    store.save(sale("split", localTime(2025, 3, 5, 9, 0), {{"arroz", "Arroz", 3, 10}},
                    {paid(PaymentMethod::cash, 10, "p1"), paid(PaymentMethod::pix, 20, "p2")}));
    // Guards the premise: one movement for each of the two payments. With a single row the test
    // would pass even if the summary counted movements, which here would give 2 sales instead of
    // 1.
    ASSERT_EQ(store.valueOf("SELECT COUNT(*) FROM cash_movement WHERE reference_id = 'split'"),
              "2");
    const ReportSummary summary = reports.sessionSummary(QStringLiteral("cx-1"));
    EXPECT_EQ(summary.salesCount, 1);
    EXPECT_DOUBLE_EQ(summary.netTotal, 30);
    EXPECT_EQ(summary.amountFor(QStringLiteral("cash")), 10);
    EXPECT_EQ(summary.amountFor(QStringLiteral("pix")), 20);
}

TEST_F(ReportReadsTest, SoldProductsAddUpPerProductInReportOrder)
{
    // The older sale names the coffee differently: the newest name in the period wins.
    store.save(sale("a-old", localTime(2025, 3, 5, 8, 0),
                    {{"cafe", "Café antigo", 1.5, 40}, {"feijao", "feijão", 1, 8.5}},
                    {paid(PaymentMethod::cash, 68.5)}));
    // Coffee stands on two lines of this sale and one of the older sale, so its quantity is 1.5 +
    // 0.5 + 1 = 3.
    store.save(sale("b-new", localTime(2025, 3, 5, 18, 0),
                    {{"cafe", "Café torrado", 0.5, 40},
                     {"arroz", "Arroz 5kg", 2, 10},
                     {"cafe", "Café torrado", 1, 40}},
                    {paid(PaymentMethod::pix, 80)}));
    // Midnight of the 6th is already outside. If it were counted, its 9 units would push the rice
    // to the top of the list.
    store.save(sale("c-next-day", localTime(2025, 3, 6, 0, 0), {{"arroz", "Arroz 5kg", 9, 10}},
                    {paid(PaymentMethod::pix, 90)}));
    // A product no longer in the catalog keeps the name it was sold under, without a code.
    insertRawSale("d-gone", "2025-03-05T10:00:00.000", "cash", 5);
    // The raw sale has no lines of its own, so this adds one whose product id has no entry in the
    // catalog.
    insertRaw("sale_item", {{"id", "d-gone-i"},
                            {"sale_id", "d-gone"},
                            {"product_id", "sumido"},
                            {"product_name", "Açúcar"},
                            {"quantity", 1},
                            {"item_sale_price", 5},
                            {"total_price", 5}});

    const SoldProductsReport report = fixtures::awaitTask(reports.soldProducts(fifthOfMarch()));
    // The largest quantity comes first. The last field is the total in cents: 3 × 40.00 is 12000.
    const QList<SoldProduct> expected = {
        {"cafe", "CF-01", "Café torrado", 3, 12000},
        {"arroz", "", "Arroz 5kg", 2, 2000},
        // Equal quantities: by description ignoring case.
        {"sumido", "", "Açúcar", 1, 500},
        {"feijao", "  ", "feijão", 1, 850},
    };
    EXPECT_EQ(report.items(), expected);
    EXPECT_DOUBLE_EQ(report.quantity(), 7);
    // 120 + 20 + 5 + 8.50, here in reais and not in cents.
    EXPECT_DOUBLE_EQ(report.total(), 153.5);
}

TEST_F(ReportReadsTest, AuthorisedDiscountsAreListedNewestFirst)
{
    SaleFields first =
        sale("a-authorised", localTime(2025, 3, 5, 9, 0), {{"arroz", "Arroz", 1, 10}},
             {paid(PaymentMethod::cash, 8)}, 2, 0, "adm-1");
    // sale() takes only the authoriser's id, so the name is set before saving.
    first.discountAuthorizedByName = QStringLiteral("Carla");
    store.save(first);
    store.save(sale("c-outside", localTime(2025, 3, 6, 9, 0), {{"arroz", "Arroz", 1, 10}},
                    {paid(PaymentMethod::cash, 9)}, 1, 0, "adm-1"));
    // A discount without an authoriser id is not an authorised one.
    insertRawSale("b-unauthorised", "2025-03-05T10:00:00.000", "cash", 9);
    // insertRawSale writes no discount columns, so the discount is added afterwards and the
    // authoriser is left unset.
    SQLite::Statement unauthorised(
        store.database(), "UPDATE sale SET discount_value = 1 WHERE id = 'b-unauthorised'");
    unauthorised.exec();
    // Written by an older version: an authoriser id without a name, no receipt number.
    insertRawSale("d-unnamed", "2025-03-05T11:00:00.000", "cash", 4);
    // With operator_name cleared and no authoriser name stored, both names of the entry must fall
    // back to "Não informado".
    SQLite::Statement update(store.database(),
                             "UPDATE sale SET discount_value = 1.5, discount_authorized_by = 'x', "
                             "operator_name = NULL WHERE id = 'd-unnamed'");
    update.exec();

    const QList<DiscountAuthorizationEntry> entries =
        fixtures::awaitTask(reports.discountAuthorizations(fifthOfMarch()));
    // c-outside is dropped for its date and b-unauthorised for its missing authoriser. Of the two
    // left, the one from 11:00 precedes the one from 09:00, although it was inserted later.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0],
              (DiscountAuthorizationEntry{"d-unnamed", "Não informado", "Não informado",
                                          std::nullopt, localTime(2025, 3, 5, 11, 0), 1.5}));
    EXPECT_EQ(entries[1].id, "a-authorised");
    EXPECT_EQ(entries[1].operatorName, "Ana");
    EXPECT_EQ(entries[1].authorizedByName, "Carla");
    // The first sale saved through the store gets number 1, whereas the raw sale above has none.
    EXPECT_EQ(entries[1].receiptNumber, 1);
    EXPECT_EQ(entries[1].discountValue, 2);
}

TEST_F(ReportReadsTest, ClosingsOfThePeriodComeLatestFirst)
{
    // The row starts from the session's own map and only declared_cash is replaced. An undeclared
    // amount is stored as null and must come back as nullopt, which is different from a declared
    // 0.
    const auto closed = [&](const char *id, TimePoint closedAt, std::optional<double> declared) {
        CashSession session =
            fixtures::cashSession(QString::fromLatin1(id), CashSessionStatus::closed,
                                  localTime(2025, 3, 5, 7, 0), closedAt, 50);
        Json row = session.toMap();
        row["declared_cash"] = declared ? Json(*declared) : Json(nullptr);
        insertRaw("cash_session", row);
    };
    closed("morning", localTime(2025, 3, 5, 12, 0), 150.25);
    closed("night", localTime(2025, 3, 5, 23, 59, 59), std::nullopt);
    closed("next-day", localTime(2025, 3, 6, 0, 0), 10);
    const QList<ClosingSummary> closings = fixtures::awaitTask(reports.closings(fifthOfMarch()));
    // Inserted as morning, then night, and expected the other way round. The next-day session,
    // closed exactly at midnight, is outside the period.
    const QList<ClosingSummary> expected = {
        {"night", "Caixa Antigo", localTime(2025, 3, 5, 23, 59, 59), 50, std::nullopt},
        {"morning", "Caixa Antigo", localTime(2025, 3, 5, 12, 0), 50, 150.25}};
    EXPECT_EQ(closings, expected);
}

TEST_F(ReportReadsTest, ATimeThatDoesNotReadFailsTheReadAndTheLogNamesTheRow)
{
    // Hour 25 here and minute 61 below do not exist, although both texts have the shape of a
    // timestamp and begin with the day asked for. The reads must fail on them instead of quietly
    // leaving the row out.
    insertRawSale("venda-ruim", "2025-03-05T25:00:00.000", "cash", 5);
    Json session = fixtures::cashSession(QStringLiteral("turno-ruim")).toMap();
    session["status"] = "closed";
    session["closed_at"] = "2025-03-05T12:61:00";
    insertRaw("cash_session", session);
    // Each read is wrapped in a function because the tasks return different types. The exception
    // names the table, the row and its id; the log entry also names the column and puts the text
    // in quotes. In this test `reads` means this table and hides the fixture's reader.
    const struct
    {
        std::function<void()> read;
        const char *message;
        const char *logged;
    } reads[] = {
        {[&] { fixtures::awaitTask(reports.summary(fifthOfMarch())); },
         "Data inválida em sale 1 (id venda-ruim): 2025-03-05T25:00:00.000",
         "Data inválida na coluna created_date de sale 1 (id venda-ruim): "
         "\"2025-03-05T25:00:00.000\""},
        {[&] { fixtures::awaitTask(reports.closings(fifthOfMarch())); },
         "Data inválida em cash_session 2 (id turno-ruim): 2025-03-05T12:61:00",
         "Data inválida na coluna closed_at de cash_session 2 (id turno-ruim): "
         "\"2025-03-05T12:61:00\""},
    };
    for (const auto &row : reads) {
        SCOPED_TRACE(row.message);
        try {
            row.read();
            ADD_FAILURE() << "the read passed";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
        }
        // The worker's read hands its entry to the UI thread's log.
        QCoreApplication::processEvents();
        // Only the latest error is looked at, so each row's entry must be checked before the next
        // read runs, and one left from the row before would not match.
        const std::optional<AppLogEntry> logged = AppLogger::instance().lastErrorEntry();
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->source, "REPORTS");
        EXPECT_EQ(logged->message, QString::fromUtf8(row.logged));
    }
}

} // namespace
} // namespace pellacorda
