/*
 * Checks how SqliteReportRepository sums up one cash session from rows written straight into a
 * test database. The fixture stores two sessions, and its store helper writes a sale, its payments
 * and one movement per payment. The movement is the row that ties a sale to a session, while the
 * expected amounts follow from the sale and payment rows. The tests compare the totals, the order
 * of the payment keys, the result for a session with no sales and the error for an amount that is
 * text.
 */
#include "features/reports/infrastructure/sqlite_report_repository.h"

#include "core/domain/errors.h"
#include "core/storage/background_reader.h"
#include "core/storage/row_maps.h"
#include "support/cash_register_fixture.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

struct StoredPayment
{
    // Holds the raw text of the payment_method_id column, so a test can also store spellings such
    // as "Dinheiro" or "cheque".
    const char *method;
    Json value;
};

struct StoredSale
{
    const char *id;
    const char *createdDate;
    // The amount before discount and surcharge: the sale of 45 with a discount of 4.5 is paid with
    // 2 x 20.25 = 40.5.
    double total;
    QList<StoredPayment> payments;
    double discount = 0;
    double surcharge = 0;
    double change = 0;
    // The tests treat 2 as a confirmed sale; the cancelled one is stored with 3.
    int status = 2;
    Json appName = nullptr;
};

// A session and its sales as the sale store leaves them: a sale row, its payments stamped with
// the sale's time and one sale movement per payment in the session.
struct SessionSummaryTest : ::testing::Test
{
    void SetUp() override
    {
        for (const char *session : {"caixa-1", "caixa-2"})
            fixtures::storeSession(database.service(),
                                   fixtures::cashSession(QString::fromLatin1(session)));
    }

    // The session goes into the movement rows alone, so a sale stored without payments would
    // belong to no session.
    void store(const StoredSale &sale, const char *session = "caixa-1")
    {
        insertRow(database.service(), "sale",
                  {{"id", sale.id},
                   {"created_date", sale.createdDate},
                   {"status", sale.status},
                   {"total_amount", sale.total},
                   {"discount_value", sale.discount},
                   {"surcharge_value", sale.surcharge},
                   {"paid_value", sale.total},
                   {"change", sale.change},
                   {"payment_method", sale.payments.value(0).method},
                   {"app_name", sale.appName}});
        int index = 0;
        for (const StoredPayment &payment : sale.payments) {
            const std::string id = std::string(sale.id) + "-p" + std::to_string(index++);
            insertRow(database.service(), "payment",
                      {{"id", id},
                       {"sale_id", sale.id},
                       {"payment_method_id", payment.method},
                       {"value", payment.value},
                       {"created_date", sale.createdDate}});
            // Every movement says 1 in cash, whatever the payment was, so a summary built from
            // movement amounts would not match. A sale with three payments has three movements
            // here and must still count once.
            insertRow(database.service(), "cash_movement",
                      {{"id", "m-" + id},
                       {"session_id", session},
                       {"type", "sale"},
                       {"amount", 1},
                       {"payment_method", "cash"},
                       {"reference_id", sale.id},
                       {"created_at", sale.createdDate}});
        }
    }

    fixtures::TestDatabase database;
    BackgroundReader reads{database.service()};
    SqliteReportRepository reports{database.service(), reads};
};

TEST_F(SessionSummaryTest, SumsTheSessionsConfirmedSalesInCents)
{
    // Read in creation order: the app sale's keys come before the unknown method's.
    store({.id = "a-cash-debit-cheque",
           .createdDate = "2026-03-05T12:00:00.000",
           .total = 35,
           .payments = {{"cash", 10}, {"cheque", 5}, {"debitCard", 20}}});
    store({.id = "b-cash-change",
           .createdDate = "2026-03-05T11:00:00.000",
           .total = 100,
           .payments = {{"cash", 50}, {"Dinheiro", 70}},
           .change = 20});
    store({.id = "z-app",
           .createdDate = "2026-03-05T09:00:00.000",
           .total = 38,
           .payments = {{"app", 30}, {"foodVoucher", 10}},
           .surcharge = 2,
           .appName = "iFood "});
    store({.id = "c-pix-discount",
           .createdDate = "2026-03-05T10:00:00.000",
           .total = 45,
           .payments = {{"pix", 20.25}, {"pix", 20.25}},
           .discount = 4.5});
    store({.id = "e-cancelled",
           .createdDate = "2026-03-05T13:00:00.000",
           .total = 80,
           .payments = {{"creditCard", 80}},
           .status = 3});
    store({"f-other-session", "2026-03-05T13:00:00.000", 60, {{"creditCard", 60}}}, "caixa-2");

    const ReportSummary summary = reports.sessionSummary(QStringLiteral("caixa-1"));
    EXPECT_EQ(summary.salesCount, 4);
    // The totals 35 + 100 + 38 + 45 make 218; less the discount of 4.5 and plus the surcharge of 2
    // that is 215.5.
    EXPECT_DOUBLE_EQ(summary.netTotal, 215.5);
    EXPECT_DOUBLE_EQ(summary.discountTotal, 4.5);
    // Cash is 10 + 50 + 70 less 20 of change, so "Dinheiro" counts as cash. The cancelled sale
    // leaves creditCard at 0, the cheque falls under other, and the app key keeps its trailing
    // space.
    const QList<QPair<QString, double>> expected = {
        {"cash", 110},      {"pix", 40.5},       {"creditCard", 0}, {"debitCard", 20},
        {"app:iFood ", 30}, {"foodVoucher", 10}, {"other", 5}};
    EXPECT_EQ(summary.amountByPaymentKey, expected);
}

TEST_F(SessionSummaryTest, ASessionWithoutSalesGivesTheEmptySummary)
{
    store({"f-other-session", "2026-03-05T13:00:00.000", 60, {{"creditCard", 60}}}, "caixa-2");
    // The other session's sale must not leak in, and an id with no stored session gives the same
    // empty result instead of an error.
    EXPECT_EQ(reports.sessionSummary(QStringLiteral("caixa-1")), ReportSummary{});
    EXPECT_EQ(reports.sessionSummary(QStringLiteral("sem-caixa")), ReportSummary{});
}

TEST_F(SessionSummaryTest, AnAmountThatIsNotANumberFailsTheRead)
{
    store({"x", "2026-03-05T13:00:00.000", 60, {{"pix", "sessenta"}}});
    try {
        reports.sessionSummary(QStringLiteral("caixa-1"));
        // Reached when nothing was thrown; without it a silent read would pass the test.
        ADD_FAILURE() << "the summary was read";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), "Valor inválido na coluna value da venda x.");
    }
}

} // namespace
} // namespace pellacorda
