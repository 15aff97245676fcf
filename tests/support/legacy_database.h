/*
 * Builds an old-format SQLite file in two steps: one function creates the tables and stamps the
 * version number, the other adds product rows. The schema has to come first, because the insert
 * needs the product table. Both work on a connection that the caller owns, and neither opens a
 * transaction, so a caller that adds many rows can wrap the calls in one of its own.
 */
#pragma once

// A database file in the shape early versions of the program left it: the core tables without
// the columns that later versions added, no category, stock-movement or invoice tables, and the
// given `user_version`. Header-only, so benchmarks can build the same file.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>

namespace pellacorda::testing {

// Needs a database with none of these tables: the statements have no IF NOT EXISTS, so a second
// call on the same file throws at the first table and leaves the stored version as it was.
inline void writeLegacySchema(SQLite::Database &database, int version)
{
    // One exec runs all the statements in order. This list stays fixed when the program's current
    // schema grows; a newer column added here would take away the old shape that the file is meant
    // to have.
    database.exec(R"sql(
        CREATE TABLE sellable (id TEXT PRIMARY KEY, name TEXT, barcode TEXT, code INTEGER,
                               ref_code TEXT, price REAL, cost REAL, notes TEXT);
        CREATE TABLE product (id TEXT PRIMARY KEY, sellable_id TEXT, sellable_name TEXT NOT NULL,
                              sellable_barcode TEXT NOT NULL, sellable_code TEXT,
                              sellable_price REAL NOT NULL, unit_name TEXT NOT NULL DEFAULT 'UN',
                              stock_quantity REAL NOT NULL DEFAULT 0.0, ncm_code TEXT,
                              cfop_code TEXT, icms_orig TEXT, icms_aliq TEXT, csosn_code TEXT,
                              brand TEXT, manufacturer TEXT, branch_owner_id TEXT,
                              is_active INTEGER NOT NULL DEFAULT 1, created_date TEXT NOT NULL);
        CREATE TABLE sale (id TEXT PRIMARY KEY, code INTEGER, user_id TEXT, operator_name TEXT,
                           created_date TEXT NOT NULL, confirmed_date TEXT, cancel_date TEXT,
                           is_active INTEGER NOT NULL DEFAULT 1, branch_owner_id TEXT,
                           status INTEGER NOT NULL DEFAULT 2,
                           discount_value REAL NOT NULL DEFAULT 0.0, total_amount REAL NOT NULL,
                           paid_value REAL NOT NULL, change REAL NOT NULL DEFAULT 0.0, notes TEXT,
                           invoice_type INTEGER DEFAULT 2, cpf_cnpj TEXT,
                           payment_method TEXT NOT NULL,
                           sync_status TEXT NOT NULL DEFAULT 'pending_sync');
        CREATE TABLE sale_item (id TEXT PRIMARY KEY, sale_id TEXT NOT NULL, sellable_id TEXT,
                                product_id TEXT NOT NULL, product_name TEXT NOT NULL,
                                quantity REAL NOT NULL, item_sale_price REAL NOT NULL,
                                total_price REAL NOT NULL);
        CREATE TABLE payment (id TEXT PRIMARY KEY, sale_id TEXT NOT NULL, payment_method_id TEXT,
                              value REAL NOT NULL, paid_value REAL,
                              status INTEGER NOT NULL DEFAULT 1, created_date TEXT NOT NULL);
        CREATE TABLE cash_session (id TEXT PRIMARY KEY, operator_id TEXT NOT NULL,
                                   operator_name TEXT NOT NULL, opened_at TEXT NOT NULL,
                                   closed_at TEXT, initial_amount REAL NOT NULL DEFAULT 0.0,
                                   status TEXT NOT NULL DEFAULT 'open', closing_notes TEXT);
        CREATE TABLE cash_movement (id TEXT PRIMARY KEY, session_id TEXT NOT NULL,
                                    type TEXT NOT NULL, amount REAL NOT NULL,
                                    payment_method TEXT NOT NULL, reason TEXT, reference_id TEXT,
                                    created_at TEXT NOT NULL);
        CREATE TABLE local_account (id TEXT PRIMARY KEY, name TEXT NOT NULL,
                                    email TEXT NOT NULL UNIQUE, phone TEXT NOT NULL,
                                    password_hash TEXT NOT NULL, raw_password TEXT,
                                    timezone TEXT NOT NULL DEFAULT 'America/Sao_Paulo',
                                    status TEXT NOT NULL DEFAULT 'pending_sync',
                                    remote_user_id TEXT, synced_at TEXT);
        CREATE TABLE customer (id TEXT PRIMARY KEY, original_id TEXT, name TEXT NOT NULL,
                               phone_number TEXT, email TEXT, cpf_cnpj TEXT,
                               is_active INTEGER NOT NULL DEFAULT 1, created_date TEXT);
        CREATE TABLE issuer (id TEXT PRIMARY KEY, name TEXT NOT NULL, fancy_name TEXT,
                             document TEXT NOT NULL, person_type TEXT NOT NULL DEFAULT 'pj',
                             state_registry TEXT, municipal_registry TEXT, main_cnae TEXT,
                             crt INTEGER NOT NULL DEFAULT 1, aliquota_credito REAL DEFAULT 1.0,
                             phone_number TEXT, email TEXT, street TEXT, street_number TEXT,
                             complement TEXT, district TEXT, postal_code TEXT, city TEXT,
                             state TEXT, city_location_id TEXT, state_location_id TEXT,
                             is_main_company INTEGER NOT NULL DEFAULT 1,
                             is_active INTEGER NOT NULL DEFAULT 1,
                             sync_status TEXT NOT NULL DEFAULT 'local_only',
                             created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
    )sql");
    database.exec("PRAGMA user_version = " + std::to_string(version));
}

struct LegacyProduct
{
    // Fills both id and sellable_id, and must be unique in the table as its primary key.
    std::string id;
    std::string name;
    std::string barcode;
    // No value is stored as NULL and an empty string as an empty string, so rows of both kinds can
    // be made; the same holds for the two codes below.
    std::optional<std::string> brand;
    std::optional<std::string> csosnCode;
    std::optional<std::string> icmsOrig;
};

// Writes to product alone, so sellable_id matches no row of sellable unless the caller adds one. A
// repeated id makes exec throw. Columns left out take their defaults: unit 'UN', stock 0.0,
// active; those without a default, such as ncm_code, stay NULL.
inline void insertLegacyProduct(SQLite::Database &database, const LegacyProduct &product)
{
    // The numbered ?1 is used twice, so six bindings fill seven columns. Price and created_date
    // are NOT NULL without a default, which is why they get fixed values.
    SQLite::Statement insert(database, R"sql(
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             brand, csosn_code, icms_orig, created_date)
        VALUES (?1, ?1, ?2, ?3, 10.0, ?4, ?5, ?6, '2024-01-01T08:00:00.000')
    )sql");
    insert.bind(1, product.id);
    insert.bind(2, product.name);
    insert.bind(3, product.barcode);
    // Calling bind with an index and no value binds NULL.
    const auto bindOptional = [&insert](int index, const std::optional<std::string> &value) {
        if (value)
            insert.bind(index, *value);
        else
            insert.bind(index);
    };
    bindOptional(4, product.brand);
    bindOptional(5, product.csosnCode);
    bindOptional(6, product.icmsOrig);
    insert.exec();
}

} // namespace pellacorda::testing
