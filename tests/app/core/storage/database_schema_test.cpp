/*
 * Feeds SQL straight to the database, past the stores, to show which rows the schema itself
 * refuses. The helpers build INSERT statements that vary just the columns a constraint looks at
 * and fill the rest with fixed values. Each table row gets its own database, runs its setup,
 * reopens the file so that the schema's guards are back, and then tries one statement that must
 * either pass or fail with a given error.
 */
#include "support/test_database.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <string>

namespace pellacorda {
namespace {

// The barcode goes in exactly as given, blanks included, so trimming is left to the schema's
// guard.
std::string product(const char *id, const char *barcode, int active = 1)
{
    return std::string("INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, "
                       "is_active, created_date) VALUES ('") +
           id + "', 'Produto', '" + barcode + "', 1.0, " + std::to_string(active) + ", 't');";
}

// The sale id is pasted as raw SQL, unlike the other texts, so that a caller can pass NULL. A real
// id must bring its own quotes: "'s1'" becomes 's1' in the statement.
std::string stockMovement(const char *id, const char *saleId, const char *kind, int deltaMillis)
{
    return std::string("INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, "
                       "unit_name, created_at) VALUES ('") +
           id + "', " + saleId + ", 'p1', '" + kind + "', " + std::to_string(deltaMillis) +
           ", 'UN', 't');";
}

// The reversed movement is raw SQL as well, either NULL or a quoted id. The session c1 is never
// inserted, and the accepted row with NULL shows that the schema does not insist on it.
std::string cashMovement(const char *id, const char *reverses)
{
    return std::string("INSERT INTO cash_movement (id, session_id, type, amount, payment_method, "
                       "created_at, reverses_movement_id) VALUES ('") +
           id + "', 'c1', 'saleCancellation', -5, 'cash', 't', " + reverses + ");";
}

// The name is the same for every category, so a collision between two of them can only come from
// the key.
std::string bleedCategory(const char *id, const char *nameKey, int active)
{
    return std::string("INSERT INTO payment_category (id, name, name_key, active) VALUES ('") + id +
           "', 'Frete', '" + nameKey + "', " + std::to_string(active) + ");";
}

TEST(DatabaseSchemaTest, ConstraintsRefuseWhatTheStoresMustNeverWrite)
{
    struct Row
    {
        const char *name;
        std::string setup; // runs with the schema in place; reopening then restores every guard
        std::string statement;
        const char *refusal; // start of SQLite's error text, or null when the statement succeeds
    };
    // Most refusals stand beside a near twin that must pass, so a constraint that is too strict
    // fails as well as one that is missing. In the inherited duplicate, the setup drops the insert
    // trigger to store 789 twice; the update to ' 789' then trims to the barcode the product
    // already had and is accepted. Rows with NULL in a unique column pass because SQLite never
    // counts two NULLs as equal.
    const Row rows[] = {
        {"a new product may not take the trimmed barcode of an inactive one",
         product("a", "789", 0), product("b", " 789 "), "ERROR_BARCODE_ALREADY_EXISTS"},
        {"products without barcode never collide", product("a", ""), product("b", "  "), nullptr},
        {"a product may not change to another product's trimmed barcode",
         product("a", "789") + product("b", "790"),
         "UPDATE product SET sellable_barcode = ' 789 ' WHERE id = 'b'",
         "ERROR_BARCODE_ALREADY_EXISTS"},
        {"an inherited duplicate stays editable while its trimmed barcode stays",
         "DROP TRIGGER product_barcode_insert_guard;" + product("a", "789") + product("b", "789"),
         "UPDATE product SET sellable_barcode = ' 789', sellable_name = 'Novo' WHERE id = 'b'",
         nullptr},
        {"category names that differ only in case are one name",
         "INSERT INTO product_category (name) VALUES ('Bebidas');",
         "INSERT INTO product_category (name) VALUES ('BEBIDAS')", "UNIQUE constraint failed"},
        {"two active bleed categories may not share a name key", bleedCategory("a", "frete", 1),
         bleedCategory("b", "frete", 1), "UNIQUE constraint failed"},
        {"an inactive bleed category may share the key", bleedCategory("a", "frete", 0),
         bleedCategory("b", "frete", 1), nullptr},
        {"a cash movement is reversed at most once", cashMovement("r1", "'m1'"),
         cashMovement("r2", "'m1'"), "UNIQUE constraint failed"},
        {"movements that reverse nothing are not limited", cashMovement("r1", "NULL"),
         cashMovement("r2", "NULL"), nullptr},
        {"a stock movement must change the stock", "", stockMovement("m1", "NULL", "adjustment", 0),
         "CHECK constraint failed"},
        {"a stock movement has a known kind", "", stockMovement("m1", "'s1'", "gift", -1000),
         "CHECK constraint failed"},
        {"one sale movement per sale and product", stockMovement("m1", "'s1'", "sale", -1000),
         stockMovement("m2", "'s1'", "sale", -2000), "UNIQUE constraint failed"},
        {"a movement key is used once", stockMovement("m1", "'s1'", "sale", -1000),
         stockMovement("m1", "'s1'", "reversal", 1000), "UNIQUE constraint failed"},
        {"adjustments, which have no sale, are not limited",
         stockMovement("m1", "NULL", "adjustment", 1000),
         stockMovement("m2", "NULL", "adjustment", 1000), nullptr},
        {"operator names are unique regardless of case",
         "INSERT INTO operators (id, username, password, role) VALUES ('o1', 'Ana', 'x', 'admin');",
         "INSERT INTO operators (id, username, password, role) VALUES ('o2', 'ANA', 'x', 'seller')",
         "UNIQUE constraint failed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new database for each row lets ids such as a and m1 be used again without colliding.
        fixtures::TestDatabase test;
        // May hold several statements, or none: an empty text runs nothing.
        test.database().exec(row.setup);
        test.reopen();
        try {
            test.database().exec(row.statement);
            EXPECT_EQ(row.refusal, nullptr) << "the statement was accepted";
        } catch (const SQLite::Exception &error) {
            // Must stay ahead of the comparison, which cannot take a null pointer. It also ends
            // the whole test when a statement that should pass is refused.
            ASSERT_NE(row.refusal, nullptr) << error.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. SQLite adds the table and column after "UNIQUE constraint failed", and that
            // part is left unchecked.
            EXPECT_EQ(std::string(error.what()).rfind(row.refusal, 0), 0u) << error.what();
        }
    }
}

} // namespace
} // namespace pellacorda
