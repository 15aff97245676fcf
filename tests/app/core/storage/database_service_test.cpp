/*
 * Exercises the database service on real SQLite files: creating, upgrading, refusing, cleaning and
 * wiping them. A test prepares a file or its rows, calls the service, and reads the outcome back
 * through small query helpers that return rows as text, so whole results compare in one
 * expectation. The new-file and upgrade tests share the expected schema. A file that must exist
 * beforehand is written before the first call of database(), because that call opens and upgrades
 * it; steps that run at opening are triggered again with reopen().
 */
#include "core/storage/database_service.h"

#include "support/failure_of.h"
#include "support/legacy_database.h"
#include "support/test_database.h"

#include <QCryptographicHash>
#include <QFile>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellacorda {
namespace {

using fixtures::TestDatabase;
using Names = std::vector<std::string>;

// Every table of a new file with its columns in their physical order.
const std::map<std::string, Names> &currentTables()
{
    // The map sorts by table name in byte order, as ORDER BY name does in tableNames, so tables
    // may be listed in any order. The column lists may not: the new-file test compares them
    // position by position.
    static const std::map<std::string, Names> tables = {
        {"operators",
         {"id", "username", "password", "role", "active", "created_at", "updated_at",
          "sync_status"}},
        {"pre_sale", {"id", "account_id", "created_at", "payload"}},
        {"sellable",
         {"id", "name", "barcode", "code", "ref_code", "price", "cost", "notes", "wholesale_price",
          "wholesale_min_quantity"}},
        {"product",
         {"id",
          "sellable_id",
          "sellable_name",
          "sellable_barcode",
          "sellable_code",
          "sellable_price",
          "unit_name",
          "stock_quantity",
          "stock_min",
          "ncm_code",
          "cfop_code",
          "icms_orig",
          "icms_aliq",
          "cbs_aliq",
          "ibs_aliq",
          "csosn_code",
          "brand",
          "manufacturer",
          "branch_owner_id",
          "is_active",
          "sync_status",
          "created_date",
          "icms_origin",
          "icms_reduction_bc",
          "icms_mod_bc",
          "icms_base_percentage",
          "icms_credit_rate",
          "ibscbs_cst",
          "ibscbs_cclasstrib",
          "print_production_order",
          "wholesale_price",
          "wholesale_min_quantity"}},
        {"product_category", {"name", "show_in_pdv"}},
        {"catalog_maintenance", {"key", "value"}},
        {"stock_movement",
         {"id", "sale_id", "product_id", "kind", "delta_millis", "unit_name", "created_at"}},
        {"payment_method",
         {"id", "name", "is_active", "daily_penalty", "interest", "max_installments",
          "created_date"}},
        {"sale",
         {"id",
          "code",
          "user_id",
          "operator_name",
          "created_date",
          "confirmed_date",
          "cancel_date",
          "is_active",
          "branch_owner_id",
          "status",
          "discount_value",
          "surcharge_value",
          "total_amount",
          "paid_value",
          "change",
          "notes",
          "invoice_type",
          "cpf_cnpj",
          "client_id",
          "client_name",
          "client_phone",
          "payment_method",
          "stock_fingerprint",
          "sync_status",
          "production_service_type",
          "production_table_number",
          "production_notes",
          "operator_id",
          "discount_authorized_by",
          "discount_authorized_by_name",
          "discount_authorized_at",
          "canceled_by",
          "canceled_by_name",
          "cancel_reason",
          "cancellation_operator_id",
          "cancellation_operator_name",
          "cancellation_authorized_at",
          "customer_name",
          "customer_document",
          "origin",
          "app_id",
          "app_name",
          "app_paid"}},
        {"production_order",
         {"sale_id", "payload", "status", "attempt_count", "printing_started_at", "last_printed_at",
          "last_error", "pdf_path"}},
        {"production_order_attempt",
         {"sale_id", "attempt_number", "reprint", "status", "started_at", "finished_at", "error",
          "pdf_path"}},
        {"sale_receipt_number", {"number", "sale_id"}},
        {"sale_item",
         {"id", "sale_id", "sellable_id", "product_id", "product_name", "quantity",
          "item_sale_price", "total_price"}},
        {"payment",
         {"id", "sale_id", "payment_method_id", "value", "paid_value", "installments", "status",
          "created_date", "machine_name"}},
        {"customer",
         {"id", "original_id", "name", "phone_number", "email", "cpf_cnpj", "is_active",
          "created_date", "registration_json"}},
        {"cash_session",
         {"id", "operator_id", "operator_name", "opened_at", "closed_at", "initial_amount",
          "status", "closing_notes", "declared_cash", "declared_pix", "declared_credit",
          "declared_debit"}},
        {"payment_category", {"id", "name", "name_key", "active"}},
        {"cash_movement",
         {"id", "session_id", "type", "amount", "payment_method", "reason", "category_id",
          "category_name", "reference_id", "created_at", "reverses_movement_id", "operator_id",
          "operator_name", "authorized_by", "authorized_by_name", "audit_source", "payment_label"}},
        {"local_account",
         {"id", "name", "email", "phone", "password_hash", "raw_password", "timezone", "status",
          "remote_user_id", "created_at", "synced_at", "access_type", "branch_owner_id",
          "protected_password"}},
        {"issuer",
         {"id",
          "name",
          "fancy_name",
          "document",
          "person_type",
          "state_registry",
          "municipal_registry",
          "main_cnae",
          "crt",
          "aliquota_credito",
          "phone_number",
          "email",
          "street",
          "street_number",
          "complement",
          "district",
          "postal_code",
          "city",
          "state",
          "city_location_id",
          "state_location_id",
          "is_main_company",
          "is_active",
          "sync_status",
          "created_at",
          "updated_at",
          "is_fiscal",
          "has_certificate",
          "has_nfce_csc",
          "certificate_expiry_date",
          "country_code",
          "currency_code",
          "has_fiscal_config",
          "nfce_id_csc",
          "nfce_serie",
          "nfce_number",
          "nfce_danfe_orientation",
          "nfce_env_type",
          "nfce_config_synced_at"}},
        {"checkout_app", {"id", "name", "active", "sort_order"}},
        {"nfce_document",
         {"id", "sale_id", "remote_sale_id", "access_key", "series", "number", "status", "qr_code",
          "pdf_path", "xml_path", "xml_cancellation_url", "cancel_justification", "issued_at",
          "cancelled_at"}},
    };
    return tables;
}

// Indexes, triggers and views as "type name", sorted.
Names currentOtherObjects()
{
    Names objects = {
        "index idx_cash_movement_session_id",
        "index idx_cash_reversal_source",
        "index idx_cash_session_status",
        "index idx_customer_cpf_cnpj",
        "index idx_customer_name",
        "index idx_issuer_document",
        "index idx_issuer_is_active",
        "index idx_local_account_email",
        "index idx_local_account_status",
        "index idx_nfce_document_access_key",
        "index idx_nfce_document_sale_id",
        "index idx_payment_category_active_name",
        "index idx_payment_sale_id",
        "index idx_pre_sale_account_date",
        "index idx_product_barcode_trim",
        "index idx_product_sellable_barcode",
        "index idx_product_sellable_name",
        "index idx_sale_created_date",
        "index idx_sale_item_sale_id",
        "index idx_sale_status",
        "index idx_sale_sync_status",
        "index idx_stock_movement_product",
        "index idx_stock_movement_sale",
        "trigger product_barcode_insert_guard",
        "trigger product_barcode_update_guard",
        "view products",
        "view sale_items",
        "view sales",
    };
    // Byte order matches the ORDER BY 1 in otherObjects, which sorts the same joined text, so a
    // new index, trigger or view may be added anywhere in the list.
    std::sort(objects.begin(), objects.end());
    return objects;
}

// Collects the first column of each row as text, in the order the query gives; no rows give an
// empty list. Numbers arrive as SQLite prints them, so a REAL zero reads 0.0.
Names strings(SQLite::Database &database, const std::string &query)
{
    Names values;
    SQLite::Statement statement(database, query);
    // NULL gets a visible marker, because getString alone would give an empty text and a cleared
    // value would look like a blank one.
    while (statement.executeStep())
        values.push_back(statement.getColumn(0).isNull() ? "<null>"
                                                         : statement.getColumn(0).getString());
    return values;
}

// Lists columns by position. The name is joined into the SQL text, so it must contain no quote; a
// table that does not exist gives an empty list, not an error.
Names columnsOf(SQLite::Database &database, const std::string &table)
{
    return strings(database, "SELECT name FROM pragma_table_info('" + table + "')");
}

// Leaves out SQLite's internal tables, such as the sequence table that comes with AUTOINCREMENT,
// since currentTables does not name them.
Names tableNames(SQLite::Database &database)
{
    return strings(database, "SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

Names otherObjects(SQLite::Database &database)
{
    return strings(database, "SELECT type || ' ' || name FROM sqlite_master WHERE type <> 'table' "
                             "AND name NOT LIKE 'sqlite_%' ORDER BY 1");
}

// Renders the whole schema, SQL text included. Automatic indexes have a NULL sql, and joining NULL
// with || would make the entire row NULL; COALESCE keeps their names in the dump.
Names masterDump(SQLite::Database &database)
{
    return strings(database, "SELECT type || '|' || name || '|' || tbl_name || '|' || "
                             "COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
}

Names currentTableNames()
{
    Names names;
    for (const auto &[name, columns] : currentTables())
        names.push_back(name);
    return names;
}

// Reads one number from the first row. A query without rows throws, while a NULL reads as 0.
int intOf(SQLite::Database &database, const std::string &query)
{
    return database.execAndGet(query).getInt();
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    // An EXPECT, as ASSERT macros cannot be used in a function that returns a value; if opening
    // fails, the digest is that of no bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Compares a file the service has just created with the expected schema, then opens it again to
// show that the opening steps do not alter a current file.
TEST(DatabaseServiceTest, NewFileHoldsExactlyTheCurrentSchemaAndReopeningChangesNothing)
{
    TestDatabase test;
    SQLite::Database &database = test.database();

    // The upgrade test expects 22 as well, and the refusal test relies on 23 being one above it,
    // so a new schema number touches all three.
    EXPECT_EQ(intOf(database, "PRAGMA user_version"), 22);
    EXPECT_EQ(tableNames(database), currentTableNames());
    for (const auto &[table, columns] : currentTables()) {
        SCOPED_TRACE(table);
        EXPECT_EQ(columnsOf(database, table), columns);
    }
    EXPECT_EQ(otherObjects(database), currentOtherObjects());
    EXPECT_EQ(database.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(intOf(database, "PRAGMA synchronous"), 2); // FULL
    // With enforcement off, SQLite lets a row name a parent that does not exist, as the
    // demo-product test does with its sale lines.
    EXPECT_EQ(intOf(database, "PRAGMA foreign_keys"), 0);

    const Names before = masterDump(database);
    test.reopen();
    EXPECT_EQ(masterDump(test.database()), before);
    EXPECT_EQ(intOf(test.database(), "PRAGMA user_version"), 22);
}

TEST(DatabaseServiceTest, DefaultFileLivesInTheProgramFolderOfTheApplicationData)
{
    DatabaseService service;
    // Called for its effect: opening creates the file whose existence is checked below.
    service.database();
    const QString expected =
        qEnvironmentVariable("APPDATA") + QStringLiteral("/Pellacorda/pellacordadesktop.db");
    EXPECT_EQ(DatabaseService::defaultDatabasePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
}

// Writes a file of an earlier version, lets the service upgrade it, and checks schema and data.
// The schema must come out the same from each starting version, while the tax-code clean-up and
// the category seeding depend on it.
TEST(DatabaseServiceTest, OlderFilesUpgradeWithTheDataRulesOfTheirVersion)
{
    struct Row
    {
        const char *name;
        int version;
        bool cutsTaxCodes;
        bool seedsCategories;
    };
    // The versions sit on both sides of each limit: 10 and 11 for the category seeding, 18 and 19
    // for the tax codes. Version 21 is the last one before the current 22.
    const Row rows[] = {
        {"version 1 gets every data rule", 1, true, true},
        {"version 10 gets every data rule", 10, true, true},
        {"version 11 is past the category seeding", 11, true, false},
        {"version 18 still gets the tax-code clean-up", 18, true, false},
        {"version 19 gets neither", 19, false, false},
        {"version 21 gets neither", 21, false, false},
    };
    // id, tax code, brand, legacy origin; the expected tax code after the clean-up and origin.
    struct Product
    {
        fixtures::LegacyProduct legacy;
        const char *cleanedCode;
        // Expected from each starting version, whatever the two flags say; <null> is how strings()
        // shows NULL.
        const char *origin;
    };
    // Here a code is cut to its digits when two or three of them are followed by a dash and a
    // description: "102 - Tributada" gives 102, and " 00 - Tributada" gives 00 without its leading
    // blank. A letter, a fourth digit, or nothing but blanks after the dash leaves the text as it
    // is. Origins are trimmed, " 5 " to 5, while 9, 12 and an absent one end up NULL.
    const std::vector<Product> products = {
        {{"p1", "Cola", "", "Bebidas", "102 - Tributada sem permissão de crédito", "2"},
         "102",
         "2"},
        {{"p2", "Suco", "", "  Bebidas  ", "1a2 - Letra no código", " 5 "},
         "1a2 - Letra no código",
         "5"},
        {{"p3", "Pão", "", std::nullopt, "1020 - Quatro dígitos", "9"},
         "1020 - Quatro dígitos",
         "<null>"},
        {{"p4", "Sabão", "", "   ", "102 -  ", "12"}, "102 -  ", "<null>"},
        {{"p5", "Detergente", "", "Limpeza", " 00 - Tributada integralmente", std::nullopt},
         "00",
         "<null>"},
        {{"p6", "Água", "", "Limpeza", "500", "0"}, "500", "0"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        {
            // Plain SQLite builds the file without involving the service. The block closes this
            // connection before test.database() opens the same file.
            SQLite::Database legacy(test.path().toStdString(),
                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            fixtures::writeLegacySchema(legacy, row.version);
            for (const Product &product : products)
                fixtures::insertLegacyProduct(legacy, product.legacy);
            legacy.exec("INSERT INTO sale (id, created_date, total_amount, paid_value, "
                        "payment_method) VALUES ('s1', '2024-01-01', 10, 10, 'cash')");
            legacy.exec("INSERT INTO local_account (id, name, email, phone, password_hash, "
                        "synced_at) VALUES ('a1', 'Ana', 'ana@x.com', '0', 'v', "
                        "'2025-05-01T10:00:00'), ('a2', 'Bia', 'bia@x.com', '0', 'v', NULL)");
        }

        // The first use of the service on this file: the upgrade from the row's version to 22
        // happens in this call.
        SQLite::Database &database = test.database();
        EXPECT_EQ(intOf(database, "PRAGMA user_version"), 22);
        EXPECT_EQ(tableNames(database), currentTableNames());
        EXPECT_EQ(otherObjects(database), currentOtherObjects());
        for (const auto &[table, columns] : currentTables()) {
            SCOPED_TRACE(table);
            // Both sides are sorted because SQLite's ADD COLUMN appends, so an upgraded table can
            // hold the same columns in another physical order than a new one. A missing, extra or
            // repeated column still makes the lists differ.
            Names upgraded = columnsOf(database, table);
            Names expected = columns;
            std::sort(upgraded.begin(), upgraded.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(upgraded, expected);
        }

        // Accounts of the versions without a creation time get one they can be read with.
        const Names created = strings(database, "SELECT created_at FROM local_account ORDER BY id");
        // An ASSERT, because the next lines index both entries and would read past the end of a
        // shorter list.
        ASSERT_EQ(created.size(), 2u);
        EXPECT_EQ(created[0], "2025-05-01T10:00:00");
        // This account had no synchronisation time to take over, so the exact value is not known
        // in advance; it is enough that it parses as an ISO date.
        EXPECT_TRUE(
            QDateTime::fromString(QString::fromStdString(created[1]), Qt::ISODate).isValid())
            << created[1];

        Names expectedCodes;
        Names expectedOrigins;
        // Builds both lists in the order of `products`, which must stay sorted by id as text to
        // match ORDER BY id: an id p10 would come back before p2.
        for (const Product &product : products) {
            expectedCodes.push_back(row.cutsTaxCodes ? product.cleanedCode
                                                     : *product.legacy.csosnCode);
            expectedOrigins.push_back(product.origin);
        }
        EXPECT_EQ(strings(database, "SELECT csosn_code FROM product ORDER BY id"), expectedCodes);
        EXPECT_EQ(strings(database, "SELECT icms_origin FROM product ORDER BY id"),
                  expectedOrigins);
        // Two brands that differ only in outer blanks give a single Bebidas, and blank or absent
        // brands give no category with a blank name. Geral is expected although no product carries
        // that brand. The =1 is show_in_pdv.
        const Names seeded = {"Bebidas=1", "Geral=1", "Limpeza=1"};
        EXPECT_EQ(strings(database, "SELECT name || '=' || show_in_pdv FROM product_category "
                                    "ORDER BY name"),
                  row.seedsCategories ? seeded : Names{});
        // The old sale was inserted without these three columns. A NULL in any of them would turn
        // the joined text into <null>, so this shows that each got a value.
        EXPECT_EQ(strings(database, "SELECT surcharge_value || ' ' || origin || ' ' || app_paid "
                                    "FROM sale"),
                  Names{"0.0 store 0"});
        EXPECT_EQ(strings(database, "SELECT sync_status FROM product WHERE id = 'p1'"),
                  Names{"synced"});

        // The legacy origin is copied once: an origin cleared later stays cleared.
        database.exec("UPDATE product SET icms_origin = NULL WHERE id = 'p1'");
        const Names before = masterDump(database);
        test.reopen();
        EXPECT_EQ(masterDump(test.database()), before);
        // The product began with a legacy origin of 2, so a second run of the copy at this opening
        // would show 2 here.
        EXPECT_EQ(strings(test.database(), "SELECT icms_origin FROM product WHERE id = 'p1'"),
                  Names{"<null>"});
    }
}

// The old sale table holds nothing but its id, so the upgrade cannot complete. The version and the
// table list afterwards show that no part of the attempt stayed in the file.
TEST(DatabaseServiceTest, AFailingUpgradeLeavesTheFileAtItsVersion)
{
    TestDatabase test;
    {
        SQLite::Database legacy(test.path().toStdString(),
                                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A sale table without the columns the schema indexes.
        legacy.exec("CREATE TABLE sale (id TEXT PRIMARY KEY); PRAGMA user_version = 10");
    }
    EXPECT_THROW(test.database(), DatabaseError);

    // A raw read-only connection looks at the result, since going through the service would start
    // the upgrade once more.
    SQLite::Database after(test.path().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(intOf(after, "PRAGMA user_version"), 10);
    EXPECT_EQ(tableNames(after), Names{"sale"});
}

// Each file is written before the service first opens it. The service must answer with an error
// that tells the cause and must not change a byte of the file.
TEST(DatabaseServiceTest, FilesItCannotUseAreRefusedAndLeftAsTheyAre)
{
    struct Row
    {
        const char *name;
        std::function<void(const QString &path)> write;
        const char *messageStart;
    };
    // Makes a writer for a file with a given schema number. The number is captured by value
    // because the inner function runs after schemaAt has returned.
    const auto schemaAt = [](int version) {
        return [version](const QString &path) {
            SQLite::Database database(path.toStdString(),
                                      SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            database.exec("CREATE TABLE product (id TEXT PRIMARY KEY, future_column TEXT); "
                          "INSERT INTO product VALUES ('p1', 'x'); PRAGMA user_version = " +
                          std::to_string(version));
        };
    };
    // 23 is the first number above the current 22; 30 shows that the message carries the file's
    // own number and not a fixed one.
    const Row rows[] = {
        {"a file of the next schema", schemaAt(23),
         "Os dados locais foram criados por uma versão mais nova do Pellacorda Desktop (esquema "
         "23)"},
        {"a file of a much later schema", schemaAt(30),
         "Os dados locais foram criados por uma versão mais nova do Pellacorda Desktop (esquema "
         "30)"},
        {"a file that is no database",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // These bytes lack the header of an SQLite file. SQLite does not read a file at the
             // moment it is opened, so the problem appears with the first access and must still be
             // reported as a failure to open.
             file.write(QByteArray(8192, 'x'));
         },
         "Não foi possível abrir o banco de dados local"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        row.write(test.path());
        // Even a switch to write-ahead logging would show in the digest, because SQLite records
        // that mode in the file header.
        const QByteArray before = fileDigest(test.path());

        try {
            test.database();
            ADD_FAILURE() << "the file was opened";
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.text().startsWith(QString::fromUtf8(row.messageStart)))
                << error.text().toStdString();
        }
        EXPECT_EQ(fileDigest(test.path()), before);
    }
}

// Adds a product together with its sellable row under the same id, since the clean-up and the wipe
// are checked on both tables. sync_status is left to its default, which does not count as pending
// work in the account tests.
void insertProduct(SQLite::Database &database,
                   const std::string &id,
                   const std::string &name,
                   const std::string &brand = {})
{
    SQLite::Statement insert(database, R"sql(
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             brand, created_date)
        VALUES (?1, ?1, ?2, '', 5.0, ?3, '2024-01-01T08:00:00.000')
    )sql");
    insert.bind(1, id);
    insert.bind(2, name);
    insert.bind(3, brand);
    insert.exec();
    SQLite::Statement sellable(database, "INSERT INTO sellable (id, name) VALUES (?, ?)");
    sellable.bind(1, id);
    sellable.bind(2, name);
    sellable.exec();
}

// The clean-up of demo products runs when a file is opened, so the rows are added to an open
// database and the effect is read after reopen().
TEST(DatabaseServiceTest, DemoProductsLeaveOnlyWhileUntouched)
{
    struct Row
    {
        const char *name;
        Names sold;    // demo products with a sale line
        Names moved;   // demo products with a stock movement
        Names renamed; // demo products whose name was edited
        Names remainingProducts;
        Names remainingCategories;
    };
    const Names allCategories = {"Alimentos", "Café e Bebidas", "Laticínios e Frios",
                                 "Limpeza e Higiene"};
    // In the second case two of the five demo products go, and three categories with them:
    // insertProduct gives the remaining demos no brand, so only the shop's own product still uses
    // one. In the third case each demo is held by a sale, a movement or a new name; nothing is
    // removed, and the unused categories stay too.
    const Row rows[] = {
        {"untouched demo products leave with their unused categories",
         {},
         {},
         {},
         {"own"},
         {"Alimentos"}},
        {"sold, moved or renamed ones stay",
         {"prod-001"},
         {"prod-002"},
         {"prod-003"},
         {"own", "prod-001", "prod-002", "prod-003"},
         {"Alimentos"}},
        {"with none removed every category stays",
         {"prod-001", "prod-002"},
         {"prod-003", "prod-004"},
         {"prod-005"},
         {"own", "prod-001", "prod-002", "prod-003", "prod-004", "prod-005"},
         allCategories},
    };
    // The names matter: a demo id under another name is taken for a product the shop has edited
    // and stays, as the renamed cases show.
    const std::pair<std::string, std::string> demos[] = {
        {"prod-001", "Refrigerante Cola 350ml"},     {"prod-002", "Água Mineral sem Gás 500ml"},
        {"prod-003", "Café Torrado e Moído 500g"},   {"prod-004", "Pão de Queijo Tradicional 1kg"},
        {"prod-005", "Suco de Laranja Integral 1L"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        for (const auto &[id, name] : demos) {
            const bool renamed = std::count(row.renamed.begin(), row.renamed.end(), id) > 0;
            insertProduct(database, id, renamed ? name + " (editado)" : name);
        }
        // A product of the shop whose category differs from a demo one only in case and blanks.
        insertProduct(database, "own", "Arroz", " alimentos ");
        for (const std::string &category : allCategories) {
            SQLite::Statement insert(database, "INSERT INTO product_category (name) VALUES (?)");
            insert.bind(1, category);
            insert.exec();
        }
        for (const std::string &id : row.sold) {
            // One line is enough to mark the product as sold. Its sale s1 has no row, and the
            // product id doubles as the line id to keep it unique.
            SQLite::Statement insert(database, R"sql(
                INSERT INTO sale_item (id, sale_id, product_id, product_name, quantity,
                                       item_sale_price, total_price)
                VALUES (?1, 's1', ?1, 'x', 1, 1, 1)
            )sql");
            insert.bind(1, id);
            insert.exec();
        }
        for (const std::string &id : row.moved) {
            SQLite::Statement insert(database, R"sql(
                INSERT INTO stock_movement (id, product_id, kind, delta_millis, unit_name, created_at)
                VALUES (?1, ?1, 'adjustment', 1000, 'UN', '2024-01-01')
            )sql");
            insert.bind(1, id);
            insert.exec();
        }

        test.reopen();
        EXPECT_EQ(strings(test.database(), "SELECT id FROM product ORDER BY id"),
                  row.remainingProducts);
        EXPECT_EQ(strings(test.database(), "SELECT id FROM sellable ORDER BY id"),
                  row.remainingProducts);
        EXPECT_EQ(strings(test.database(), "SELECT name FROM product_category ORDER BY name"),
                  row.remainingCategories);
    }
}

// The e-mail is also the id, so two accounts in one test need different texts; it is stored as
// given, blanks and capitals included. The default status matters: another account that was not
// yet sent would hold the wipe.
void insertLocalAccount(SQLite::Database &database,
                        const std::string &email,
                        const std::string &status = "synced")
{
    SQLite::Statement insert(database, R"sql(
        INSERT INTO local_account (id, name, email, phone, password_hash, status, created_at)
        VALUES (?1, 'Conta', ?1, '00000000000', 'verifier', ?2, '2024-01-01T08:00:00.000')
    )sql");
    insert.bind(1, email);
    insert.bind(2, status);
    insert.exec();
}

// Signs in with one e-mail and uses a single product as the witness: it is gone after a wipe and
// still there otherwise. Addresses are compared trimmed and without regard to case.
TEST(DatabaseServiceTest, PrepareForAccountWipesOnlyForAnotherAccount)
{
    struct Row
    {
        const char *name;
        std::optional<std::string> storedActive;
        Names localAccounts;
        const char *email;
        bool forceReset;
        bool wiped;
        std::optional<QString> activeAfter;
        Names localAccountsAfter;
    };
    // With no active account recorded, a single local entry that matches keeps the data, while a
    // second entry of someone else is enough to wipe. Apart from the blank case, the incoming
    // address ends up as the active one in trimmed lower case.
    const Row rows[] = {
        {"the same account in other case and blanks keeps the data",
         "ana@loja.com",
         {"ana@loja.com"},
         "  ANA@Loja.com ",
         false,
         false,
         QStringLiteral("ana@loja.com"),
         {"ana@loja.com"}},
        {"another stored account wipes",
         "bia@loja.com",
         {"ana@loja.com", "bia@loja.com"},
         "ana@loja.com",
         false,
         true,
         QStringLiteral("ana@loja.com"),
         {"ana@loja.com"}},
        {"no stored account and only the own local account keeps the data",
         std::nullopt,
         {" Ana@Loja.com"},
         "ana@loja.com",
         false,
         false,
         QStringLiteral("ana@loja.com"),
         {" Ana@Loja.com"}},
        {"no stored account and another local account wipes",
         std::nullopt,
         {"ana@loja.com", "bia@loja.com"},
         "Ana@loja.com",
         false,
         true,
         QStringLiteral("ana@loja.com"),
         {"ana@loja.com"}},
        {"a blank e-mail changes nothing, even forced",
         "bia@loja.com",
         {"ana@loja.com", "bia@loja.com"},
         "   ",
         true,
         false,
         QStringLiteral("bia@loja.com"),
         {"ana@loja.com", "bia@loja.com"}},
        {"a forced reset wipes for the same account",
         "ana@loja.com",
         {"ana@loja.com"},
         "ana@loja.com",
         true,
         true,
         QStringLiteral("ana@loja.com"),
         {"ana@loja.com"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        insertProduct(database, "p1", "Arroz");
        for (const std::string &email : row.localAccounts)
            insertLocalAccount(database, email);
        if (row.storedActive) {
            SQLite::Statement insert(database, "INSERT INTO catalog_maintenance VALUES "
                                               "('active_account_email', ?)");
            insert.bind(1, *row.storedActive);
            insert.exec();
        }

        EXPECT_EQ(test.service().prepareForAccount(QString::fromUtf8(row.email), row.forceReset),
                  row.wiped);
        EXPECT_EQ(intOf(database, "SELECT COUNT(*) FROM product"), row.wiped ? 0 : 1);
        EXPECT_EQ(test.service().getActiveAccountEmail(), row.activeAfter);
        EXPECT_EQ(strings(database, "SELECT email FROM local_account ORDER BY email"),
                  row.localAccountsAfter);
    }
}

// Adds role and shop to the decision. The one local account belongs to branch-7; the rows vary who
// comes in and whether an active account is recorded.
TEST(DatabaseServiceTest, SalespersonsAndAccountsOfTheSameShopNeverWipeTheData)
{
    struct Row
    {
        const char *name;
        std::optional<std::string> storedActive;
        // The e-mail, whether it is a salesperson, and the branch owner, which is empty when not
        // known.
        AccountScope incoming;
        bool wiped;
        std::optional<QString> activeAfter;
    };
    const QString bia = QStringLiteral("bia@loja.com");
    // An unknown shop weighs differently by role: a salesperson comes in and the data stays, while
    // an owner wipes it. A salesperson is not recorded as active, so on a new database no active
    // account appears. An administrator of branch-7 keeps the data and becomes active only if no
    // account was recorded; the owner of branch-9 wipes and takes over.
    const Row rows[] = {
        {"a salesperson of the same shop",
         "ana@loja.com",
         {bia, true, QStringLiteral("branch-7")},
         false,
         QStringLiteral("ana@loja.com")},
        {"a salesperson whose shop is not known",
         "ana@loja.com",
         {bia, true, std::nullopt},
         false,
         QStringLiteral("ana@loja.com")},
        {"a salesperson on a new database",
         std::nullopt,
         {bia, true, std::nullopt},
         false,
         std::nullopt},
        {"an administrator of the same branch owner",
         "ana@loja.com",
         {bia, false, QStringLiteral("branch-7")},
         false,
         QStringLiteral("ana@loja.com")},
        {"the same branch owner without a stored account",
         std::nullopt,
         {bia, false, QStringLiteral("branch-7")},
         false,
         bia},
        {"another shop's owner",
         "ana@loja.com",
         {bia, false, QStringLiteral("branch-9")},
         true,
         bia},
        {"an owner whose branch is not known",
         "ana@loja.com",
         {bia, false, std::nullopt},
         true,
         bia},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        insertProduct(database, "p1", "Arroz");
        insertLocalAccount(database, "ana@loja.com");
        database.exec("UPDATE local_account SET branch_owner_id = 'branch-7'");
        if (row.storedActive)
            test.service().setActiveAccountEmail(QString::fromStdString(*row.storedActive));

        EXPECT_EQ(test.service().prepareForAccount(row.incoming), row.wiped);
        EXPECT_EQ(intOf(database, "SELECT COUNT(*) FROM product"), row.wiped ? 0 : 1);
        EXPECT_EQ(test.service().getActiveAccountEmail(), row.activeAfter);
    }

    // A salesperson of another shop neither wipes this shop's data nor gets to see it.
    TestDatabase test;
    insertProduct(test.database(), "p1", "Arroz");
    insertLocalAccount(test.database(), "ana@loja.com");
    test.database().exec("UPDATE local_account SET branch_owner_id = 'branch-7'");
    test.service().setActiveAccountEmail(QStringLiteral("ana@loja.com"));
    // The call must fail here and not return false: false would let the sign-in go on with this
    // shop's data in view.
    const QString refusal = failureOf([&] {
        test.service().prepareForAccount({bia, true, QStringLiteral("branch-9")});
    });
    EXPECT_TRUE(refusal.contains(QStringLiteral("pertence a outra loja"))) << refusal.toStdString();
    EXPECT_EQ(intOf(test.database(), "SELECT COUNT(*) FROM product"), 1);
}

// Fills the business tables, resets for one of two local accounts, and checks what is emptied and
// what survives: the operators, the incoming account and the run of receipt numbers.
TEST(DatabaseServiceTest, WipeEmptiesTheBusinessDataAndReceiptNumbersKeepRising)
{
    TestDatabase test;
    SQLite::Database &database = test.database();
    // The sale is marked synced and the cash session closed, because an unsent sale or an open
    // session would make the reset refuse. The three receipt rows take the numbers 1, 2 and 3.
    database.exec(R"sql(
        INSERT INTO nfce_document (id, sale_id, access_key, issued_at) VALUES ('n1', 's1', 'k', 't');
        INSERT INTO production_order (sale_id, payload) VALUES ('s1', '{}');
        INSERT INTO production_order_attempt (sale_id, attempt_number, reprint, status, started_at)
            VALUES ('s1', 1, 0, 'submitted', 't');
        INSERT INTO sale_receipt_number (sale_id) VALUES ('s1'), ('s2'), ('s3');
        INSERT INTO sale_item (id, sale_id, product_id, product_name, quantity, item_sale_price,
                               total_price) VALUES ('i1', 's1', 'p1', 'Arroz', 1, 5, 5);
        INSERT INTO payment (id, sale_id, value, created_date) VALUES ('pay1', 's1', 5, 't');
        INSERT INTO sale (id, created_date, total_amount, paid_value, payment_method, sync_status)
            VALUES ('s1', 't', 5, 5, 'cash', 'synced');
        INSERT INTO pre_sale (id, account_id, created_at, payload) VALUES ('ps1', 'a', 't', '{}');
        INSERT INTO stock_movement (id, product_id, kind, delta_millis, unit_name, created_at)
            VALUES ('m1', 'p1', 'adjustment', 1000, 'UN', 't');
        INSERT INTO cash_session (id, operator_id, operator_name, opened_at, status)
            VALUES ('c1', 'o', 'Ana', 't', 'closed');
        INSERT INTO cash_movement (id, session_id, type, amount, payment_method, created_at)
            VALUES ('cm1', 'c1', 'sale', 5, 'cash', 't');
        INSERT INTO payment_category (id, name, name_key) VALUES ('pc1', 'Frete', 'frete');
        INSERT INTO checkout_app (id, name) VALUES ('app1', 'Entregas');
        INSERT INTO product_category (name) VALUES ('Geral');
        INSERT INTO catalog_maintenance VALUES ('remote_sync_blocked', '1');
        INSERT INTO payment_method (id, name) VALUES ('pm1', 'Dinheiro');
        INSERT INTO customer (id, name) VALUES ('cu1', 'Cliente');
        INSERT INTO issuer (id, name, document, created_at, updated_at)
            VALUES ('is1', 'Loja', '00000000000191', 't', 't');
        INSERT INTO operators (id, username, password, role) VALUES ('op1', 'ana', 'x', 'admin');
    )sql");
    insertProduct(database, "p1", "Arroz");
    insertLocalAccount(database, "ana@loja.com");
    insertLocalAccount(database, "bia@loja.com");

    test.service().resetForNewAccount(QStringLiteral(" Ana@Loja.com "));

    // A table added to the wipe needs a row in the setup above and its name here; a table that was
    // empty from the start would prove nothing. Tables that keep a row are checked separately
    // below.
    for (const char *table :
         {"nfce_document", "production_order_attempt", "production_order", "sale_receipt_number",
          "sale_item", "payment", "sale", "pre_sale", "stock_movement", "cash_movement",
          "cash_session", "payment_category", "checkout_app", "product", "sellable",
          "product_category", "payment_method", "customer", "issuer"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(intOf(database, std::string("SELECT COUNT(*) FROM ") + table), 0);
    }
    EXPECT_EQ(strings(database, "SELECT key || '=' || value FROM catalog_maintenance"),
              Names{"active_account_email=ana@loja.com"});
    EXPECT_EQ(strings(database, "SELECT id FROM operators"), Names{"op1"});
    EXPECT_EQ(strings(database, "SELECT email FROM local_account"), Names{"ana@loja.com"});
    // Numbers 1 to 3 were used before the reset, so the next is 4 although the table was emptied.
    // A plain rowid key would start again at 1 and hand out a number twice.
    database.exec("INSERT INTO sale_receipt_number (sale_id) VALUES ('s4')");
    EXPECT_EQ(intOf(database, "SELECT number FROM sale_receipt_number"), 4);
}

// The reset has to name the work that would be lost and leave the data as it was, or go ahead when
// nothing is pending.
TEST(DatabaseServiceTest, WipeIsRefusedWhileWorkExistsNowhereElse)
{
    // These three statements leave out sync_status or status, because the defaults count as not
    // sent, or as open for the session.
    const char *unsentSale = "INSERT INTO sale (id, created_date, total_amount, paid_value, "
                             "payment_method) VALUES ('s1', 't', 5, 5, 'cash');";
    const char *openSession = "INSERT INTO cash_session (id, operator_id, operator_name, "
                              "opened_at) VALUES ('c1', 'o', 'Ana', 't');";
    const char *otherUnsentAccount =
        "INSERT INTO local_account (id, name, email, phone, password_hash, created_at) "
        "VALUES ('bia', 'Bia', 'bia@loja.com', '0', 'v', 't');";
    struct Row
    {
        const char *name;
        std::string setup;
        const char *refusal; // the pending work named, or null when the wipe goes ahead
    };
    // The message counts each kind and agrees in number: 1 venda não sincronizada, but 2 vendas
    // não sincronizadas. Several kinds are joined with commas and a final "e". The UPDATE in the
    // product case has no WHERE and reaches the one product inserted before the setup runs.
    const Row rows[] = {
        {"an unsent sale", unsentSale, "1 venda não sincronizada"},
        {"two unsent sales",
         std::string(unsentSale) + "INSERT INTO sale (id, created_date, total_amount, paid_value, "
                                   "payment_method) VALUES ('s2', 't', 5, 5, 'pix');",
         "2 vendas não sincronizadas"},
        {"an open cash session", openSession, "1 caixa aberto"},
        {"another local account not yet sent", otherUnsentAccount, "1 conta local não enviada"},
        {"everything at once", std::string(unsentSale) + openSession + otherUnsentAccount,
         "1 venda não sincronizada, 1 caixa aberto e 1 conta local não enviada"},
        {"a product not yet synchronised", "UPDATE product SET sync_status = 'pending_create';",
         "1 produto não sincronizado"},
        {"a cancelled sale, which is never sent, does not hold the wipe",
         "INSERT INTO sale (id, created_date, status, total_amount, paid_value, payment_method) "
         "VALUES ('s1', 't', 3, 5, 5, 'cash');",
         nullptr},
        {"the incoming account's own unsent copy is kept, so it does not hold the wipe",
         "INSERT INTO local_account (id, name, email, phone, password_hash, created_at) "
         "VALUES ('ana', 'Ana', 'ana@loja.com', '0', 'v', 't');",
         nullptr},
    };
    // Joins four counts into one text in the order products, sales, sessions, accounts; one
    // product and one unsent sale read 1 1 0 0.
    const std::string counts = "SELECT (SELECT COUNT(*) FROM product) || ' ' || "
                               "(SELECT COUNT(*) FROM sale) || ' ' || "
                               "(SELECT COUNT(*) FROM cash_session) || ' ' || "
                               "(SELECT COUNT(*) FROM local_account)";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        insertProduct(database, "p1", "Arroz");
        database.exec(row.setup);
        const Names before = strings(database, counts);

        if (row.refusal) {
            try {
                test.service().resetForNewAccount(QStringLiteral("ana@loja.com"));
                ADD_FAILURE() << "the wipe went ahead";
            } catch (const DatabaseError &error) {
                EXPECT_EQ(error.text(),
                          QStringLiteral("Os dados locais não foram apagados porque ainda há "
                                         "trabalho que só existe neste computador: %1. Sincronize "
                                         "e feche o caixa antes de trocar de conta.")
                              .arg(QString::fromUtf8(row.refusal)));
            }
            EXPECT_EQ(strings(database, counts), before);
            // The incoming account must not be recorded after a refusal, or the data left in place
            // would later pass for its own.
            EXPECT_EQ(test.service().getActiveAccountEmail(), std::nullopt);
        } else {
            test.service().resetForNewAccount(QStringLiteral("ana@loja.com"));
            EXPECT_EQ(intOf(database, "SELECT COUNT(*) FROM product"), 0);
        }
    }
}

// An SQLite error in the middle of the wipe must reach the caller as a DatabaseError, with the
// data and the recorded account unchanged.
TEST(DatabaseServiceTest, AFailureOfSQLiteWhilePreparingForAnotherAccountIsADatabaseError)
{
    TestDatabase test;
    SQLite::Database &database = test.database();
    insertProduct(database, "p1", "Arroz");
    test.service().setActiveAccountEmail(QStringLiteral("antiga@loja.com"));
    // The trigger plays the part of a failing disk. It runs per deleted row, so the customer row
    // is needed for it to fire. ABORT undoes only the failing statement, which leaves earlier
    // deletions for the surrounding transaction to undo.
    database.exec("INSERT INTO customer (id, name) VALUES ('c1', 'Cliente');"
                  "CREATE TRIGGER keep_customers BEFORE DELETE ON customer "
                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    try {
        test.service().prepareForAccount({QStringLiteral("nova@loja.com"), false, std::nullopt});
        ADD_FAILURE() << "the sign-in could go on over the other shop's data";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("database or disk is full")))
            << error.text().toStdString();
    }
    EXPECT_EQ(intOf(database, "SELECT COUNT(*) FROM product"), 1) << "the wipe rolled back";
    // Had the new address been recorded, the next sign-in would treat it as the owner of the old
    // data.
    EXPECT_EQ(test.service().getActiveAccountEmail(), QStringLiteral("antiga@loja.com"));
}

} // namespace
} // namespace pellacorda
