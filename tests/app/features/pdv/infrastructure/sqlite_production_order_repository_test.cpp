/*
 * Exercises the stored kitchen tickets: reading them, alone or in batches, and the claim and
 * finish steps around a print attempt. Reading may write, because a payload without a customer
 * name gets one filled in and saved. A claim opens a numbered attempt and finish closes it by that
 * number, so an answer from a replaced attempt can be told apart from the current one. The
 * fixture's clock, f.now, is moved by hand to reach the time limit without waiting.
 */
#include "core/domain/errors.h"
#include "support/failure_of.h"
#include "support/production_order_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::ProductionOrderFixture;
using std::chrono::seconds;

// The name given with the ticket is trimmed and written into the payload on the first read. A
// missing key and a null differ: the missing key is filled in, while null reads as the default
// customer and leaves the payload as it was, even though a name was available.
TEST(SqliteProductionOrderRepositoryTest, ReadingFreezesAMissingCustomerOnce)
{
    ProductionOrderFixture f;
    nlohmann::ordered_json payload =
        fixtures::sampleProductionOrder(QStringLiteral("old")).toSnapshotMap();
    payload.erase("customer_name");
    f.insertTicket(QStringLiteral("old"), payload.dump(), 2, "  Carla  ");
    nlohmann::ordered_json nullCustomer =
        fixtures::sampleProductionOrder(QStringLiteral("null")).toSnapshotMap();
    nullCustomer["customer_name"] = nullptr;
    f.insertTicket(QStringLiteral("null"), nullCustomer.dump(), 2, "Dora");

    EXPECT_EQ(f.repository.getBySaleId(QStringLiteral("old"))->customerName(),
              QStringLiteral("Carla"));
    EXPECT_EQ(nlohmann::ordered_json::parse(f.valueOf(
                  "SELECT payload FROM production_order WHERE sale_id = 'old'"))["customer_name"],
              "Carla");
    // A stored null is the ticket's own answer: no customer.
    EXPECT_EQ(f.repository.getBySaleId(QStringLiteral("null"))->customerName(),
              QStringLiteral("Consumidor Final"));
    EXPECT_EQ(f.valueOf("SELECT payload FROM production_order WHERE sale_id = 'null'"),
              nullCustomer.dump());
    // A sale without a ticket gives an empty result, not an error.
    EXPECT_FALSE(f.repository.getBySaleId(QStringLiteral("none")));

    payload["version"] = 2;
    f.insertTicket(QStringLiteral("v2"), payload.dump());
    EXPECT_EQ(failureOf([&] { f.repository.getBySaleId(QStringLiteral("v2")); }),
              QStringLiteral("FormatError: Formato de comanda não reconhecido."));
}

// Many sales' tickets at once, as one by one: in the order asked, the missing customer frozen,
// sales without a ticket left out, and a broken ticket of a sale not asked for never read.
TEST(SqliteProductionOrderRepositoryTest, ReadsManySalesTicketsAsOneByOne)
{
    ProductionOrderFixture f;
    nlohmann::ordered_json payload =
        fixtures::sampleProductionOrder(QStringLiteral("old")).toSnapshotMap();
    payload.erase("customer_name");
    f.insertTicket(QStringLiteral("old"), payload.dump(), 2, "Carla");
    f.insertTicket(QStringLiteral("new"));
    f.insertTicket(QStringLiteral("broken"), "not a ticket");

    // The order asked differs from the order of insertion, so the result cannot merely follow the
    // table. This batch read also comes before any single read of "old", so it has to fill in the
    // customer itself.
    const QList<ProductionOrder> tickets = f.repository.getBySaleIds(
        {QStringLiteral("new"), QStringLiteral("none"), QStringLiteral("old")});
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_EQ(tickets[0].toSnapshotMap(),
              f.repository.getBySaleId(QStringLiteral("new"))->toSnapshotMap());
    EXPECT_EQ(tickets[1].customerName(), QStringLiteral("Carla"));
    EXPECT_EQ(tickets[1].toSnapshotMap(),
              f.repository.getBySaleId(QStringLiteral("old"))->toSnapshotMap());
    EXPECT_EQ(failureOf([&] { f.repository.getBySaleIds({QStringLiteral("broken")}); }),
              QStringLiteral("FormatError: Formato de comanda não reconhecido."));
}

TEST(SqliteProductionOrderRepositoryTest, OnlyOneAttemptPrintsAtATime)
{
    ProductionOrderFixture f;
    const QString sale = QStringLiteral("s-1");
    f.insertTicket(sale);

    const std::optional<ProductionOrder> first = f.repository.claim(sale, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status(), QStringLiteral("printing"));
    EXPECT_EQ(first->attemptCount(), 1);
    EXPECT_EQ(first->printingStartedAt(), f.now);
    // The query joins two columns into one text: reprint 0 followed by the status, hence
    // "0printing". It also relies on there being one attempt row so far.
    EXPECT_EQ(f.valueOf("SELECT reprint || status FROM production_order_attempt"), "0printing");
    EXPECT_FALSE(f.repository.claim(sale, false)) << "the first copy is claimed once";

    f.now += seconds(299);
    EXPECT_FALSE(f.repository.claim(sale, true)) << "the attempt may still report back";
    // The limit is inclusive: 299 + 1 = 300 seconds after the start, the attempt counts as lost
    // and a reprint may take over.
    f.now += seconds(1);
    const std::optional<ProductionOrder> second = f.repository.claim(sale, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->attemptCount(), 2);
    // The second claim itself closes the lost attempt, marking it uncertain and recording why.
    EXPECT_EQ(f.valueOf("SELECT status || ' ' || error FROM production_order_attempt "
                        "WHERE attempt_number = 1"),
              "uncertain Envio anterior sem confirmação; retentativa manual após cinco minutos.");
    EXPECT_EQ(f.valueOf("SELECT reprint || status FROM production_order_attempt "
                        "WHERE attempt_number = 2"),
              "1printing");

    // The lost attempt's late answer changes nothing.
    f.repository.finish(sale, 1, std::nullopt, std::nullopt, QStringLiteral("submitted"));
    // Status and count are joined, so "printing2" means the ticket still waits for attempt 2.
    EXPECT_EQ(f.valueOf("SELECT status || attempt_count FROM production_order"), "printing2");
    EXPECT_EQ(f.valueOf("SELECT last_printed_at FROM production_order"), "<null>");

    // Saving a PDF ends the attempt but does not count as printing, so last_printed_at stays null.
    // COALESCE is needed because one null operand would make the whole joined text null.
    f.repository.finish(sale, 2, QStringLiteral("Comanda não enviada."), QStringLiteral("/c.pdf"),
                        QStringLiteral("pdf_saved"));
    EXPECT_EQ(f.valueOf("SELECT status || '|' || last_error || '|' || pdf_path || '|' || "
                        "COALESCE(last_printed_at, 'none') FROM production_order"),
              "pdf_saved|Comanda não enviada.|/c.pdf|none");
    EXPECT_EQ(f.valueOf("SELECT status || '|' || error || '|' || pdf_path || '|' || "
                        "(finished_at IS NOT NULL) FROM production_order_attempt "
                        "WHERE attempt_number = 2"),
              "pdf_saved|Comanda não enviada.|/c.pdf|1");

    ASSERT_TRUE(f.repository.claim(sale, true)) << "a finished ticket takes a second copy";
    // A submitted attempt clears the error left by attempt 2 and stamps the print time in UTC from
    // the fixture's clock.
    f.repository.finish(sale, 3, std::nullopt, std::nullopt, QStringLiteral("submitted"));
    EXPECT_EQ(f.valueOf("SELECT status || '|' || COALESCE(last_error, 'none') || '|' || "
                        "last_printed_at FROM production_order"),
              "submitted|none|" + utcIsoTimestamp(f.now).toStdString());
}

TEST(SqliteProductionOrderRepositoryTest, ClaimsThatNeverStart)
{
    ProductionOrderFixture f;
    f.insertTicket(QStringLiteral("cancelled"), 3);
    EXPECT_FALSE(f.repository.claim(QStringLiteral("cancelled"), true));
    EXPECT_FALSE(f.repository.claim(QStringLiteral("no-ticket"), true));

    f.insertTicket(QStringLiteral("stuck"));
    // Writes the state by hand, with no start time and no attempt row, which claim would not leave
    // behind.
    f.database().exec("UPDATE production_order SET status = 'printing', attempt_count = 1 "
                      "WHERE sale_id = 'stuck'");
    f.now += std::chrono::hours(24);
    EXPECT_FALSE(f.repository.claim(QStringLiteral("stuck"), true))
        << "an attempt without a start time never counts as lost";
    // None of the three refused claims left an attempt row.
    EXPECT_EQ(f.valueOf("SELECT COUNT(*) FROM production_order_attempt"), "0");

    // The attempt number is the current one, so what is refused is the status: "printing" cannot
    // end an attempt.
    EXPECT_EQ(failureOf([&] {
                  f.repository.finish(QStringLiteral("stuck"), 1, std::nullopt, std::nullopt,
                                      QStringLiteral("printing"));
              }),
              QStringLiteral("ArgumentError: Estado final da comanda inválido."));
}

} // namespace
} // namespace pellacorda
