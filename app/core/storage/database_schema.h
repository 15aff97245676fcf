#pragma once

namespace SQLite {
class Database;
}

namespace pellacorda {

// The local schema, version 22. Every statement is idempotent, so the whole set runs on every open.

// All tables, indexes, triggers and views, with the columns that older files lack added in place.
void createTables(SQLite::Database &database);

// Brings a file at an older version (1 to 21) to the current schema, data rules included. Runs
// inside the caller's version transaction.
void upgradeSchemaFrom(SQLite::Database &database, int oldVersion);

// The `operators` table of the operator session.
void ensureOperatorSchema(SQLite::Database &database);

// The product's tax columns; copies the legacy ICMS origin once, when `icms_origin` is first added.
void ensureProductTaxColumns(SQLite::Database &database);

// Cuts legacy CST/CSOSN values such as "102 - Tributada sem crédito" to the bare code.
void sanitizeLegacyProductTaxCodes(SQLite::Database &database);

} // namespace pellacorda
