/*
 * Checks the stored snapshot of a kitchen order in both directions. The first test writes a sample
 * order, pins the exact key order and reads it back; the second takes the same snapshot, spoils
 * one entry at a time and expects a format error naming the field. Both start from a shared
 * fixture, so a change to the snapshot format shows up in both.
 */
#include "core/domain/errors.h"
#include "support/failure_of.h"
#include "support/production_order_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ProductionOrderTest, SnapshotKeepsItsKeysInOrderAndReadsBack)
{
    const ProductionOrder order = fixtures::sampleProductionOrder(QStringLiteral("s-1"));
    const nlohmann::ordered_json map = order.toSnapshotMap();
    // The keys are collected into a vector because its comparison depends on order as well as
    // content.
    std::vector<std::string> keys;
    for (const auto &[key, value] : map.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "sale_id", "company_name", "order_number",
                                              "sale_created_at", "operator_name", "customer_name",
                                              "generated_at", "items", "service_type",
                                              "table_number", "notes"}));
    EXPECT_EQ(map["sale_created_at"], "2025-03-01T14:05:07.123456");
    // The two times differ in form: the sale time is written without a zone, the generation time
    // ends in Z.
    EXPECT_TRUE(QString::fromStdString(map["generated_at"]).endsWith(QLatin1Char('Z')));
    EXPECT_EQ(map["items"][0].dump(),
              R"({"product_id":"p-1","product_code":"10","name":"X-Burger","quantity":2.0,)"
              R"("unit":"UN"})");

    const ProductionOrder read = ProductionOrder::fromMap(map);
    EXPECT_EQ(read.toSnapshotMap(), map);
    // Print progress is not among the snapshot's keys, so an order read from it starts as pending,
    // with no attempts and no start time.
    EXPECT_EQ(read.status(), QStringLiteral("pending"));
    EXPECT_EQ(read.attemptCount(), 0);
    EXPECT_FALSE(read.printingStartedAt());
}

TEST(ProductionOrderTest, MalformedPayloadsAreRefused)
{
    nlohmann::ordered_json map =
        fixtures::sampleProductionOrder(QStringLiteral("s-1")).toSnapshotMap();
    struct Case
    {
        const char *name;
        const char *key;
        nlohmann::ordered_json value;
        QString message;
    };
    // "No version" is tested as a null value, not a missing key. A bad entry inside the list is
    // reported by its own field, quantity, not by items. last_printed_at is absent from a written
    // snapshot, yet it is checked when present.
    const QList<Case> cases = {
        {"another version", "version", 2, QStringLiteral("Formato de comanda não reconhecido.")},
        {"no version", "version", nullptr, QStringLiteral("Formato de comanda não reconhecido.")},
        {"number where text", "sale_id", 12, QStringLiteral("Campo da comanda inválido: sale_id.")},
        {"unreadable time", "generated_at", "ontem",
         QStringLiteral("Campo da comanda inválido: generated_at.")},
        {"items not a list", "items", "x", QStringLiteral("Campo da comanda inválido: items.")},
        {"text quantity", "items",
         nlohmann::ordered_json::parse(R"([{"product_id":"p",)"
                                       R"("product_code":"","name":"n",)"
                                       R"("quantity":"2","unit":"UN"}])"),
         QStringLiteral("Campo da comanda inválido: quantity.")},
        {"unreadable last print", "last_printed_at", "x",
         QStringLiteral("Campo da comanda inválido: last_printed_at.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps one broken field from hiding the next.
        nlohmann::ordered_json broken = map;
        broken[c.key] = c.value;
        EXPECT_EQ(failureOf([&] { ProductionOrder::fromMap(broken); }),
                  QStringLiteral("FormatError: ") + c.message);
    }
}

} // namespace
} // namespace pellacorda
