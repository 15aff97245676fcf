/*
 * Checks the SQLite customer repository against a store that each test gets from its own fixture.
 * Customers go in through saveCustomer or saveAll, and through raw SQL where a test needs a row in
 * a form those calls are not asked to produce. They are read back through the lookup, list and
 * search calls, or as raw column values when the stored form matters. Failures are compared as
 * text through failureOf, where an empty string stands for success.
 */
#include "features/customer/infrastructure/sqlite_customer_repository.h"

#include "support/customer_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

namespace pellacorda {
namespace {

using fixtures::namesOf;
using fixtures::sampleCustomer;

// Gives a registration map with two known entries, so that comparing it whole shows that neither
// key was lost.
CustomerRegistration cityOf(const QString &city)
{
    return {{QStringLiteral("type"), QStringLiteral("pf")}, {QStringLiteral("city"), city}};
}

TEST(SqliteCustomerRepositoryTest, SaveInsertsThenUpdatesInPlaceKeepingCreationDateAndMap)
{
    fixtures::CustomerStoreFixture store;
    store.repository().saveCustomer(
        sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana"), [](CustomerFields &f) {
            f.cpfCnpj = QStringLiteral("123.456.789-01");
            f.registration = cityOf(QStringLiteral("Santos"));
        }));
    // The document is saved as digits only: "123.456.789-01" becomes "12345678901".
    EXPECT_EQ(store.valueOf("cpf_cnpj", QStringLiteral("c1")), "12345678901");
    // Read before the second save, to be compared after it. The check for a non-empty value keeps
    // that comparison from passing on two blanks.
    const std::string created = store.valueOf("created_date", QStringLiteral("c1"));
    EXPECT_FALSE(created.empty());

    // As the cloud sync does: the same customer without a registration map.
    store.repository().saveCustomer(sampleCustomer(QStringLiteral("c1"),
                                                   QStringLiteral("Ana Maria"),
                                                   [](CustomerFields &f) { f.isActive = false; }));
    const std::optional<Customer> stored = store.repository().getCustomerById(QStringLiteral("c1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("Ana Maria"));
    EXPECT_FALSE(stored->isActive());
    // A missing document clears the stored one, while a missing registration map leaves the stored
    // map alone. The two absent values are treated differently on purpose of the sync case above.
    EXPECT_EQ(stored->cpfCnpj(), std::nullopt);
    EXPECT_EQ(stored->registration(), cityOf(QStringLiteral("Santos")));
    EXPECT_EQ(store.valueOf("created_date", QStringLiteral("c1")), created);
    // A second row here would mean that the save inserted instead of updating the row with the
    // same id.
    EXPECT_EQ(store.customerRows().size(), 1);
    EXPECT_EQ(store.repository().getCustomerById(QStringLiteral("missing")), std::nullopt);
}

TEST(SqliteCustomerRepositoryTest, SaveAllStoresAllOrNone)
{
    fixtures::CustomerStoreFixture store;
    // An empty list opens no transaction, so it also works inside the caller's own.
    store.database().exec("BEGIN");
    // SQLite refuses a BEGIN inside an open transaction, so a transaction started for the empty
    // list would show up as a failure text.
    EXPECT_EQ(failureOf([&] { store.repository().saveAll({}); }), QString());
    store.database().exec("ROLLBACK");
    store.repository().saveAll({sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana"))});
    const QStringList before = store.customerRows();

    // A trigger that refuses the second row shows the first one is rolled back with it.
    store.database().exec("CREATE TRIGGER refuse_bia BEFORE INSERT ON customer "
                          "WHEN NEW.name = 'Bia' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The update of c1 comes first and is accepted; c2 then hits the trigger. RAISE(ABORT) undoes
    // just the failing statement, so "Ana 2" disappears only if saveAll rolls back its whole
    // transaction.
    EXPECT_NE(failureOf([&] {
                  store.repository().saveAll(
                      {sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana 2")),
                       sampleCustomer(QStringLiteral("c2"), QStringLiteral("Bia"))});
              }),
              QString());
    EXPECT_EQ(store.customerRows(), before);
}

TEST(SqliteCustomerRepositoryTest, ListsOrderByNameBytesAndLeaveInactiveOutOfTheCheckout)
{
    fixtures::CustomerStoreFixture store;
    // Ids and insertion order both differ from the expected order, so neither can pass for sorting
    // by name.
    store.repository().saveAll({
        sampleCustomer(QStringLiteral("1"), QStringLiteral("ana")),
        sampleCustomer(QStringLiteral("2"), QStringLiteral("Érico")),
        sampleCustomer(QStringLiteral("3"), QStringLiteral("Bruno")),
        sampleCustomer(QStringLiteral("4"), QStringLiteral("Zeca"),
                       [](CustomerFields &f) { f.isActive = false; }),
    });
    // Bytes, not letters, decide the order: B (0x42), Z (0x5A), a (0x61), then É, whose UTF-8 form
    // starts with 0xC3.
    EXPECT_EQ(namesOf(store.repository().listForManagement()),
              (QStringList{"Bruno", "Zeca", "ana", "Érico"}));
    EXPECT_EQ(namesOf(store.repository().getAllCustomers()),
              (QStringList{"Bruno", "ana", "Érico"}));
}

TEST(SqliteCustomerRepositoryTest, SearchMatchesNameOrDocumentOfActiveCustomersOnly)
{
    fixtures::CustomerStoreFixture store;
    QList<Customer> customers{
        sampleCustomer(QStringLiteral("a"), QStringLiteral("Ana Souza"),
                       [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("12345678901"); }),
        sampleCustomer(QStringLiteral("b"), QStringLiteral("Loja Beta"),
                       [](CustomerFields &f) { f.cpfCnpj = QStringLiteral("11222333000181"); }),
        sampleCustomer(QStringLiteral("c"), QStringLiteral("Ana Inativa"),
                       [](CustomerFields &f) { f.isActive = false; }),
        sampleCustomer(QStringLiteral("e"), QStringLiteral("Márcia")),
    };
    store.repository().saveAll(customers);
    // A row from an older version with its document still formatted.
    store.database().exec("INSERT INTO customer (id, name, cpf_cnpj, is_active) "
                          "VALUES ('d', 'Dora', '987.654.321-00', 1)");

    struct Row
    {
        const char *name;
        QString query;
        QStringList found;
    };
    // Documents are compared by digits on both sides: "333/0001" becomes 3330001, which lies
    // inside 11222333000181, and "987.654" matches Dora although her column still holds dots. The
    // underscore in "Lo_ja" is dropped, leaving "Loja"; as a LIKE wildcard it would demand one
    // more character and find nothing.
    const Row rows[] = {
        {"blanks only give every active customer",
         QStringLiteral("   "),
         {"Ana Souza", "Dora", "Loja Beta", "Márcia"}},
        {"name, any ASCII case", QStringLiteral(" ana "), {"Ana Souza"}},
        {"formatted CPF finds the stored digits", QStringLiteral("123.456.789-01"), {"Ana Souza"}},
        {"digits find a formatted stored document", QStringLiteral("98765432100"), {"Dora"}},
        {"part of a CNPJ", QStringLiteral("333/0001"), {"Loja Beta"}},
        {"inactive never found", QStringLiteral("Inativa"), {}},
        {"punctuation is left out, never a wildcard", QStringLiteral("Lo_ja"), {"Loja Beta"}},
        {"accents folded in the query and in the name", QStringLiteral("márcia"), {"Márcia"}},
        {"a name without accents finds one with them", QStringLiteral("Mar"), {"Márcia"}},
        {"a formatted document of an older row", QStringLiteral("987.654"), {"Dora"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(namesOf(store.repository().searchCustomers(row.query)), row.found);
    }
}

TEST(SqliteCustomerRepositoryTest, SearchReturnsAtMostTwentyCustomers)
{
    fixtures::CustomerStoreFixture store;
    QList<Customer> many;
    // Two-digit padding makes byte order equal number order, "Cliente 00" to "Cliente 24", so the
    // twentieth result must be "Cliente 19".
    for (int i = 0; i < 25; ++i)
        many.append(sampleCustomer(QString::number(i),
                                   QStringLiteral("Cliente %1").arg(i, 2, 10, QChar('0'))));
    store.repository().saveAll(many);
    const QList<Customer> found = store.repository().searchCustomers(QStringLiteral("cliente"));
    ASSERT_EQ(found.size(), 20);
    EXPECT_EQ(found.last().name(), QStringLiteral("Cliente 19"));
    // The limit of twenty applies to a search with text; an empty query gives all 25.
    EXPECT_EQ(store.repository().searchCustomers(QString()).size(), 25);
}

TEST(SqliteCustomerRepositoryTest, AnUnreadableRowFailsTheWholeList)
{
    fixtures::CustomerStoreFixture store;
    store.repository().saveCustomer(sampleCustomer(QStringLiteral("a"), QStringLiteral("Ana")));
    // The JSON is well formed, but its value is a number where the map holds strings. The good row
    // beside it shows that a bad row is reported and not skipped.
    store.database().exec("INSERT INTO customer (id, name, registration_json) "
                          "VALUES ('b', 'Bia', '{\"number\": 1}')");
    EXPECT_EQ(failureOf([&] { store.repository().listForManagement(); }),
              QStringLiteral("FormatError: Cadastro do cliente ilegível no banco de dados."));
}

} // namespace
} // namespace pellacorda
