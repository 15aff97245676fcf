#include "core/storage/database_schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace pellacorda {
namespace {

// One column that a table must have. Both strings are pasted into the ALTER statement unquoted, so
// they have to be literals of this program, never outside data.
struct ColumnDefinition
{
    const char *name;
    // SQLite accepts NOT NULL in ADD COLUMN only together with a non-null DEFAULT, and the rows
    // already stored then read that default. A column without a default has to be nullable, and
    // old rows read NULL.
    const char *type; // type and constraints as they follow the name in ADD COLUMN
};

using ColumnNames = std::vector<std::string>;

ColumnNames columnNames(SQLite::Database &database, const std::string &table)
{
    ColumnNames names;
    SQLite::Statement query(database, "PRAGMA table_info(" + table + ")");
    while (query.executeStep())
        names.push_back(query.getColumn("name").getString());
    return names;
}

// The comparison is case-sensitive while SQLite's column names are not. A name in the lists below
// must therefore be spelled as in its CREATE TABLE, or the column counts as missing and the ALTER
// fails as a duplicate.
bool contains(const ColumnNames &names, const char *name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Adds each column that `existing` (read once for the whole group) does not name exactly.
void addMissingColumns(SQLite::Database &database,
                       const std::string &table,
                       const ColumnNames &existing,
                       std::initializer_list<ColumnDefinition> columns)
{
    // `existing` is not refreshed between the ALTERs, so one list must not name the same column
    // twice: the second ALTER would fail.
    for (const ColumnDefinition &column : columns) {
        if (!contains(existing, column.name))
            database.exec("ALTER TABLE " + table + " ADD COLUMN " + column.name + ' ' +
                          column.type);
    }
}

// For a group that stands alone: reads the table's columns afresh and passes them on. Callers that
// must decide something from the columns before any is added use the overload above with their own
// list.
void addMissingColumns(SQLite::Database &database,
                       const std::string &table,
                       std::initializer_list<ColumnDefinition> columns)
{
    addMissingColumns(database, table, columnNames(database, table), columns);
}

// Products, categories, stock movements and payment methods. The barcode triggers compare trimmed
// text: with "789" stored, inserting " 789 " under another id aborts with
// ERROR_BARCODE_ALREADY_EXISTS, while blank barcodes may repeat freely. In `stock_movement` a sale
// can have one movement per product and kind, but since SQLite treats NULLs in a UNIQUE constraint
// as distinct, movements without a `sale_id` are not limited.
void createCatalogTables(SQLite::Database &database)
{
    // CREATE TABLE IF NOT EXISTS leaves an existing table exactly as it is, even when it has fewer
    // columns than the text here. A column added to this text therefore also needs an entry in an
    // `addMissingColumns` list to reach existing files.
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS pre_sale (
            id TEXT PRIMARY KEY,
            account_id TEXT NOT NULL,
            created_at TEXT NOT NULL,
            payload TEXT NOT NULL
        );
        CREATE INDEX IF NOT EXISTS idx_pre_sale_account_date ON pre_sale (account_id, created_at);

        CREATE TABLE IF NOT EXISTS sellable (
            id TEXT PRIMARY KEY,
            name TEXT,
            barcode TEXT,
            code INTEGER,
            ref_code TEXT,
            price REAL,
            cost REAL,
            notes TEXT
        );

        CREATE TABLE IF NOT EXISTS product (
            id TEXT PRIMARY KEY,
            sellable_id TEXT,
            sellable_name TEXT NOT NULL,
            sellable_barcode TEXT NOT NULL,
            sellable_code TEXT,
            sellable_price REAL NOT NULL,
            unit_name TEXT NOT NULL DEFAULT 'UN',
            stock_quantity REAL NOT NULL DEFAULT 0.0,
            stock_min REAL NOT NULL DEFAULT 0.0,
            ncm_code TEXT,
            cfop_code TEXT,
            icms_orig TEXT,
            icms_aliq TEXT,
            cbs_aliq REAL NOT NULL DEFAULT 0.0,
            ibs_aliq REAL NOT NULL DEFAULT 0.0,
            csosn_code TEXT,
            brand TEXT,
            manufacturer TEXT,
            branch_owner_id TEXT,
            is_active INTEGER NOT NULL DEFAULT 1,
            sync_status TEXT NOT NULL DEFAULT 'synced',
            created_date TEXT NOT NULL,
            FOREIGN KEY (sellable_id) REFERENCES sellable (id)
        );
        CREATE INDEX IF NOT EXISTS idx_product_sellable_name ON product (sellable_name);
    )sql");

    // Both columns are also in the CREATE TABLE above, so a new file skips this and an older one
    // gets them with 0.0 in each stored product.
    addMissingColumns(
        database, "product",
        {{"cbs_aliq", "REAL NOT NULL DEFAULT 0.0"}, {"ibs_aliq", "REAL NOT NULL DEFAULT 0.0"}});
    // Needs `product` to exist, so it can't move above the block that creates it.
    ensureProductTaxColumns(database);
    // Absent from the CREATE TABLE, so a new file gets this column through the ALTER as well. The
    // default 0 satisfies the CHECK for products already stored.
    addMissingColumns(database, "product",
                      {{"print_production_order",
                        "INTEGER NOT NULL DEFAULT 0 CHECK(print_production_order IN (0,1))"}});
    // Nullable on purpose of the data: a product stored earlier reads NULL for both, which stays
    // distinct from a price or quantity of 0.
    addMissingColumns(database, "product",
                      {{"wholesale_price", "REAL"}, {"wholesale_min_quantity", "REAL"}});
    addMissingColumns(database, "sellable",
                      {{"wholesale_price", "REAL"}, {"wholesale_min_quantity", "REAL"}});

    // Inactive products take part: a barcode stays taken while any row holds it. The update guard
    // fires only when the trimmed barcode changes, so rows that inherited a duplicate stay
    // editable.
    database.exec(R"sql(
        CREATE INDEX IF NOT EXISTS idx_product_barcode_trim ON product (TRIM(sellable_barcode));
        CREATE TRIGGER IF NOT EXISTS product_barcode_insert_guard
        BEFORE INSERT ON product
        WHEN TRIM(NEW.sellable_barcode) <> ''
            AND EXISTS (SELECT 1 FROM product
                        WHERE TRIM(sellable_barcode) = TRIM(NEW.sellable_barcode)
                            AND id <> NEW.id)
        BEGIN
            SELECT RAISE(ABORT, 'ERROR_BARCODE_ALREADY_EXISTS');
        END;
        CREATE TRIGGER IF NOT EXISTS product_barcode_update_guard
        BEFORE UPDATE OF sellable_barcode ON product
        WHEN TRIM(NEW.sellable_barcode) <> TRIM(OLD.sellable_barcode)
            AND TRIM(NEW.sellable_barcode) <> ''
            AND EXISTS (SELECT 1 FROM product
                        WHERE TRIM(sellable_barcode) = TRIM(NEW.sellable_barcode)
                            AND id <> NEW.id)
        BEGIN
            SELECT RAISE(ABORT, 'ERROR_BARCODE_ALREADY_EXISTS');
        END;
        CREATE INDEX IF NOT EXISTS idx_product_sellable_barcode ON product (sellable_barcode);

        CREATE TABLE IF NOT EXISTS product_category (
            name TEXT PRIMARY KEY COLLATE NOCASE,
            show_in_pdv INTEGER NOT NULL DEFAULT 0
        );

        CREATE TABLE IF NOT EXISTS catalog_maintenance (
            key TEXT PRIMARY KEY,
            value TEXT NOT NULL
        );

        CREATE TABLE IF NOT EXISTS stock_movement (
            id TEXT PRIMARY KEY,
            sale_id TEXT,
            product_id TEXT NOT NULL,
            kind TEXT NOT NULL CHECK(kind IN ('sale','reversal','adjustment')),
            delta_millis INTEGER NOT NULL CHECK(delta_millis <> 0),
            unit_name TEXT NOT NULL,
            created_at TEXT NOT NULL,
            UNIQUE(sale_id, product_id, kind)
        );
        CREATE INDEX IF NOT EXISTS idx_stock_movement_sale ON stock_movement (sale_id, kind);
        CREATE INDEX IF NOT EXISTS idx_stock_movement_product
            ON stock_movement (product_id, created_at);

        CREATE TABLE IF NOT EXISTS payment_method (
            id TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            is_active INTEGER NOT NULL DEFAULT 1,
            daily_penalty REAL DEFAULT 0.0,
            interest REAL DEFAULT 0.0,
            max_installments INTEGER DEFAULT 1,
            created_date TEXT
        );
    )sql");
}

// Sales with their items, payments, receipt numbers and production orders, and the customers. The
// keys carry the rules: `production_order` has the sale's id as its primary key, so a sale has at
// most one, and its attempts are told apart by (sale_id, attempt_number). `sale_receipt_number`
// gives a sale one number; AUTOINCREMENT keeps SQLite from reusing a number even after its row is
// deleted.
void createSaleTables(SQLite::Database &database)
{
    // A sale inserted without a `sync_status` starts as 'pending_sync', whereas a product starts
    // as 'synced'. The amounts that default to 0.0 may be left out of an INSERT, but
    // `total_amount`, `paid_value` and `payment_method` may not.
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS sale (
            id TEXT PRIMARY KEY,
            code INTEGER,
            user_id TEXT,
            operator_name TEXT,
            created_date TEXT NOT NULL,
            confirmed_date TEXT,
            cancel_date TEXT,
            is_active INTEGER NOT NULL DEFAULT 1,
            branch_owner_id TEXT,
            status INTEGER NOT NULL DEFAULT 2,
            discount_value REAL NOT NULL DEFAULT 0.0,
            surcharge_value REAL NOT NULL DEFAULT 0.0,
            total_amount REAL NOT NULL,
            paid_value REAL NOT NULL,
            change REAL NOT NULL DEFAULT 0.0,
            notes TEXT,
            invoice_type INTEGER DEFAULT 2,
            cpf_cnpj TEXT,
            client_id TEXT,
            client_name TEXT,
            client_phone TEXT,
            payment_method TEXT NOT NULL,
            stock_fingerprint TEXT,
            sync_status TEXT NOT NULL DEFAULT 'pending_sync'
        );
        CREATE INDEX IF NOT EXISTS idx_sale_status ON sale (status);
        CREATE INDEX IF NOT EXISTS idx_sale_sync_status ON sale (sync_status);
        CREATE INDEX IF NOT EXISTS idx_sale_created_date ON sale (created_date);
    )sql");
    // These are not in the CREATE TABLE above, so new and old files alike get them here. Sales
    // stored before then read NULL in all three.
    addMissingColumns(database, "sale",
                      {{"production_service_type", "TEXT"},
                       {"production_table_number", "TEXT"},
                       {"production_notes", "TEXT"}});

    // The CHECK on `production_order.status` is fixed when the table is created: SQLite cannot
    // alter it in place, so a new status would need the table rebuilt in existing files, not just
    // a longer list here. `production_order_attempt.status` has no such check.
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS production_order (
            sale_id TEXT PRIMARY KEY,
            payload TEXT NOT NULL,
            status TEXT NOT NULL DEFAULT 'pending'
                CHECK(status IN ('pending','printing','submitted','failed','uncertain','pdf_saved')),
            attempt_count INTEGER NOT NULL DEFAULT 0 CHECK(attempt_count >= 0),
            printing_started_at TEXT,
            last_printed_at TEXT,
            last_error TEXT,
            pdf_path TEXT,
            FOREIGN KEY (sale_id) REFERENCES sale (id)
        );
        CREATE TABLE IF NOT EXISTS production_order_attempt (
            sale_id TEXT NOT NULL,
            attempt_number INTEGER NOT NULL,
            reprint INTEGER NOT NULL CHECK(reprint IN (0,1)),
            status TEXT NOT NULL,
            started_at TEXT NOT NULL,
            finished_at TEXT,
            error TEXT,
            pdf_path TEXT,
            PRIMARY KEY (sale_id, attempt_number),
            FOREIGN KEY (sale_id) REFERENCES production_order (sale_id)
        );
        CREATE TABLE IF NOT EXISTS sale_receipt_number (
            number INTEGER PRIMARY KEY AUTOINCREMENT,
            sale_id TEXT NOT NULL UNIQUE
        );

        CREATE TABLE IF NOT EXISTS sale_item (
            id TEXT PRIMARY KEY,
            sale_id TEXT NOT NULL,
            sellable_id TEXT,
            product_id TEXT NOT NULL,
            product_name TEXT NOT NULL,
            quantity REAL NOT NULL,
            item_sale_price REAL NOT NULL,
            total_price REAL NOT NULL,
            FOREIGN KEY (sale_id) REFERENCES sale (id) ON DELETE CASCADE
        );
        CREATE INDEX IF NOT EXISTS idx_sale_item_sale_id ON sale_item (sale_id);

        CREATE TABLE IF NOT EXISTS payment (
            id TEXT PRIMARY KEY,
            sale_id TEXT NOT NULL,
            payment_method_id TEXT,
            value REAL NOT NULL,
            paid_value REAL,
            installments INTEGER NOT NULL DEFAULT 1,
            status INTEGER NOT NULL DEFAULT 1,
            created_date TEXT NOT NULL,
            FOREIGN KEY (sale_id) REFERENCES sale (id) ON DELETE CASCADE
        );
        CREATE INDEX IF NOT EXISTS idx_payment_sale_id ON payment (sale_id);

        CREATE TABLE IF NOT EXISTS customer (
            id TEXT PRIMARY KEY,
            original_id TEXT,
            name TEXT NOT NULL,
            phone_number TEXT,
            email TEXT,
            cpf_cnpj TEXT,
            is_active INTEGER NOT NULL DEFAULT 1,
            created_date TEXT
        );
    )sql");
    addMissingColumns(database, "customer", {{"registration_json", "TEXT"}});
    // Neither index is unique: two customers may share a name or a document number.
    database.exec(R"sql(
        CREATE INDEX IF NOT EXISTS idx_customer_name ON customer (name);
        CREATE INDEX IF NOT EXISTS idx_customer_cpf_cnpj ON customer (cpf_cnpj);
    )sql");
}

// Cash sessions, payment categories and cash movements, then the columns that cancellations,
// discounts and reversals need. It also alters `sale`, so it has to run after `createSaleTables`;
// on a file without that table the first ALTER would fail.
void createCashTables(SQLite::Database &database)
{
    // The unique index on `payment_category` covers active rows only. Any number of inactive
    // categories may share a `name_key`, but a second active one is refused, and so is
    // reactivating an inactive one while another active row holds its key. In `cash_session` the
    // declared amounts are nullable, so an amount never declared (NULL) differs from a declared 0.
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS cash_session (
            id TEXT PRIMARY KEY,
            operator_id TEXT NOT NULL,
            operator_name TEXT NOT NULL,
            opened_at TEXT NOT NULL,
            closed_at TEXT,
            initial_amount REAL NOT NULL DEFAULT 0.0,
            status TEXT NOT NULL DEFAULT 'open',
            closing_notes TEXT,
            declared_cash REAL,
            declared_pix REAL,
            declared_credit REAL,
            declared_debit REAL
        );
        CREATE INDEX IF NOT EXISTS idx_cash_session_status ON cash_session (status);

        CREATE TABLE IF NOT EXISTS payment_category (
            id TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            name_key TEXT NOT NULL,
            active INTEGER NOT NULL DEFAULT 1 CHECK(active IN (0,1))
        );
        CREATE UNIQUE INDEX IF NOT EXISTS idx_payment_category_active_name
            ON payment_category (name_key) WHERE active = 1;

        CREATE TABLE IF NOT EXISTS cash_movement (
            id TEXT PRIMARY KEY,
            session_id TEXT NOT NULL,
            type TEXT NOT NULL,
            amount REAL NOT NULL,
            payment_method TEXT NOT NULL,
            reason TEXT,
            category_id TEXT,
            category_name TEXT,
            reference_id TEXT,
            created_at TEXT NOT NULL,
            FOREIGN KEY (session_id) REFERENCES cash_session (id) ON DELETE CASCADE
        );
        CREATE INDEX IF NOT EXISTS idx_cash_movement_session_id ON cash_movement (session_id);
    )sql");

    // All of these are nullable because sales already stored have no values for them.
    addMissingColumns(database, "sale",
                      {{"operator_id", "TEXT"},
                       {"discount_authorized_by", "TEXT"},
                       {"discount_authorized_by_name", "TEXT"},
                       {"discount_authorized_at", "TEXT"},
                       {"canceled_by", "TEXT"},
                       {"canceled_by_name", "TEXT"},
                       {"cancel_reason", "TEXT"},
                       {"cancellation_operator_id", "TEXT"},
                       {"cancellation_operator_name", "TEXT"},
                       {"cancellation_authorized_at", "TEXT"},
                       {"customer_name", "TEXT"},
                       {"customer_document", "TEXT"}});

    // Has to come before the index below, which names `reverses_movement_id`. For example, once a
    // movement stores 'm1' there, inserting another one with 'm1' fails, while ordinary movements
    // hold NULL and are left out of the index.
    addMissingColumns(database, "cash_movement",
                      {{"reverses_movement_id", "TEXT"},
                       {"operator_id", "TEXT"},
                       {"operator_name", "TEXT"},
                       {"authorized_by", "TEXT"},
                       {"authorized_by_name", "TEXT"},
                       {"audit_source", "TEXT"}});
    // A movement is reversed at most once.
    database.exec(R"sql(
        CREATE UNIQUE INDEX IF NOT EXISTS idx_cash_reversal_source
            ON cash_movement (reverses_movement_id) WHERE reverses_movement_id IS NOT NULL;
    )sql");
    // New files have both columns from the CREATE TABLE; this serves files whose `cash_movement`
    // was created without them.
    addMissingColumns(database, "cash_movement",
                      {{"category_id", "TEXT"}, {"category_name", "TEXT"}});
}

// Accounts, the issuing company and the checkout apps, followed by the last columns of tables that
// earlier groups made. A NULL `branch_owner_id` means that the account's branch is not known, and
// `DatabaseService` keeps that apart from a known branch when it decides whose data the file
// holds.
void createAccountAndIssuerTables(SQLite::Database &database)
{
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS local_account (
            id TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            email TEXT NOT NULL UNIQUE,
            phone TEXT NOT NULL,
            password_hash TEXT NOT NULL,
            raw_password TEXT,
            timezone TEXT NOT NULL DEFAULT 'America/Sao_Paulo',
            status TEXT NOT NULL DEFAULT 'pending_sync',
            remote_user_id TEXT,
            created_at TEXT NOT NULL,
            synced_at TEXT,
            access_type INTEGER NOT NULL DEFAULT 1,
            branch_owner_id TEXT,
            protected_password TEXT
        );
    )sql");
    // Accounts stored before `access_type` existed read 1, the same value that the CREATE TABLE
    // gives.
    addMissingColumns(database, "local_account",
                      {{"access_type", "INTEGER NOT NULL DEFAULT 1"},
                       {"branch_owner_id", "TEXT"},
                       // The password of an account waiting for upload, protected for this user.
                       {"protected_password", "TEXT"}});
    // `idx_issuer_document` is a plain index, so the schema itself does not stop two issuers from
    // having the same document.
    database.exec(R"sql(
        CREATE INDEX IF NOT EXISTS idx_local_account_email ON local_account (email);
        CREATE INDEX IF NOT EXISTS idx_local_account_status ON local_account (status);

        CREATE TABLE IF NOT EXISTS issuer (
            id TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            fancy_name TEXT,
            document TEXT NOT NULL,
            person_type TEXT NOT NULL DEFAULT 'pj',
            state_registry TEXT,
            municipal_registry TEXT,
            main_cnae TEXT,
            crt INTEGER NOT NULL DEFAULT 1,
            aliquota_credito REAL DEFAULT 1.0,
            phone_number TEXT,
            email TEXT,
            street TEXT,
            street_number TEXT,
            complement TEXT,
            district TEXT,
            postal_code TEXT,
            city TEXT,
            state TEXT,
            city_location_id TEXT,
            state_location_id TEXT,
            is_main_company INTEGER NOT NULL DEFAULT 1,
            is_active INTEGER NOT NULL DEFAULT 1,
            sync_status TEXT NOT NULL DEFAULT 'local_only',
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL
        );
        CREATE INDEX IF NOT EXISTS idx_issuer_document ON issuer (document);
        CREATE INDEX IF NOT EXISTS idx_issuer_is_active ON issuer (is_active);

        CREATE TABLE IF NOT EXISTS checkout_app (
            id TEXT PRIMARY KEY,
            name TEXT NOT NULL,
            active INTEGER NOT NULL DEFAULT 1,
            sort_order INTEGER NOT NULL DEFAULT 0
        );
    )sql");

    // Sales stored before these columns existed read as origin 'store' with `app_paid` 0 and no
    // app. The next two calls alter `payment` and `cash_movement`, which come from
    // `createSaleTables` and `createCashTables`; hence this group's late place in `createTables`.
    addMissingColumns(database, "sale",
                      {{"origin", "TEXT NOT NULL DEFAULT 'store'"},
                       {"app_id", "TEXT"},
                       {"app_name", "TEXT"},
                       {"app_paid", "INTEGER NOT NULL DEFAULT 0"}});
    addMissingColumns(database, "payment", {{"machine_name", "TEXT"}});
    addMissingColumns(database, "cash_movement", {{"payment_label", "TEXT"}});
    // None of these is in the CREATE TABLE above, so a new file runs all the ALTERs too. The flags
    // start at 0 and the country and currency at 'BR' and 'BRL', while the remaining columns stay
    // NULL until something fills them.
    addMissingColumns(database, "issuer",
                      {{"is_fiscal", "INTEGER NOT NULL DEFAULT 0"},
                       {"has_certificate", "INTEGER NOT NULL DEFAULT 0"},
                       {"has_nfce_csc", "INTEGER NOT NULL DEFAULT 0"},
                       {"certificate_expiry_date", "TEXT"},
                       {"country_code", "TEXT NOT NULL DEFAULT 'BR'"},
                       {"currency_code", "TEXT NOT NULL DEFAULT 'BRL'"},
                       {"has_fiscal_config", "INTEGER NOT NULL DEFAULT 0"},
                       {"nfce_id_csc", "TEXT"},
                       {"nfce_serie", "TEXT"},
                       {"nfce_number", "INTEGER"},
                       {"nfce_danfe_orientation", "TEXT"},
                       {"nfce_env_type", "TEXT"},
                       {"nfce_config_synced_at", "TEXT"}});
}

// The fiscal document of a sale, and three views over the base tables. `sale_id` is UNIQUE, so a
// sale has at most one row here, and a second document for it has to update or replace that row.
void createInvoiceTableAndViews(SQLite::Database &database)
{
    // The views store nothing and, having no INSTEAD OF triggers, cannot be written to. Their
    // names differ from the tables by one letter, and so may their columns: `sales.status` is the
    // sale's `sync_status`, not `sale.status`. IF NOT EXISTS also means that editing a view's text
    // changes nothing in a file that already has the view, unless it is dropped first.
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS nfce_document (
            id TEXT PRIMARY KEY,
            sale_id TEXT NOT NULL UNIQUE,
            remote_sale_id TEXT,
            access_key TEXT NOT NULL,
            series TEXT NOT NULL DEFAULT '1',
            number INTEGER NOT NULL DEFAULT 0,
            status INTEGER NOT NULL DEFAULT 1,
            qr_code TEXT,
            pdf_path TEXT,
            xml_path TEXT,
            xml_cancellation_url TEXT,
            cancel_justification TEXT,
            issued_at TEXT NOT NULL,
            cancelled_at TEXT,
            FOREIGN KEY (sale_id) REFERENCES sale (id) ON DELETE CASCADE
        );
        CREATE INDEX IF NOT EXISTS idx_nfce_document_sale_id ON nfce_document (sale_id);
        CREATE INDEX IF NOT EXISTS idx_nfce_document_access_key ON nfce_document (access_key);

        CREATE VIEW IF NOT EXISTS products AS
            SELECT id, sellable_name AS name, sellable_barcode AS barcode, sellable_price AS price,
                   unit_name AS unit, stock_quantity AS stock, created_date AS created_at,
                   created_date AS updated_at
            FROM product;
        CREATE VIEW IF NOT EXISTS sales AS
            SELECT id, user_id AS operator_id, user_id AS operator_name, total_amount,
                   payment_method, paid_value AS paid_amount, change AS change_amount,
                   sync_status AS status, created_date AS created_at
            FROM sale;
        CREATE VIEW IF NOT EXISTS sale_items AS
            SELECT id, sale_id, product_id, product_name, item_sale_price AS unit_price, quantity,
                   total_price
            FROM sale_item;
    )sql");
}

} // namespace

// NOCASE makes the username unique regardless of ASCII case, so 'Ana' and 'ana' collide; SQLite's
// NOCASE does not fold accented letters. There is no `addMissingColumns` here, so an existing
// table keeps the columns it was created with.
void ensureOperatorSchema(SQLite::Database &database)
{
    database.exec(R"sql(
        CREATE TABLE IF NOT EXISTS operators (
            id TEXT PRIMARY KEY,
            username TEXT NOT NULL COLLATE NOCASE UNIQUE,
            password TEXT NOT NULL,
            role TEXT NOT NULL CHECK(role IN ('admin','seller')),
            active INTEGER NOT NULL DEFAULT 1 CHECK(active IN (0,1)),
            created_at TEXT,
            updated_at TEXT,
            sync_status TEXT NOT NULL DEFAULT 'pending'
        );
    )sql");
}

// Works from one list of columns read before anything is added, because the decision to copy
// depends on `icms_origin` still being absent.
void ensureProductTaxColumns(SQLite::Database &database)
{
    const ColumnNames existing = columnNames(database, "product");
    // A new file has `icms_orig` but not yet `icms_origin`, so this is true and the UPDATE finds
    // no rows. On the next open `icms_origin` exists and it is false. It is also false for a table
    // without `icms_orig`, which the UPDATE could not read.
    const bool copyLegacyOrigin =
        !contains(existing, "icms_origin") && contains(existing, "icms_orig");
    // Must precede the UPDATE, which writes to this column.
    addMissingColumns(database, "product", existing, {{"icms_origin", "TEXT"}});
    // Only in the run that adds the column: later edits of the origin are never overwritten.
    if (copyLegacyOrigin) {
        // Only a single digit from 0 to 8 is taken over, after trimming: ' 0 ' becomes '0', while
        // '9', an empty text or NULL leaves `icms_origin` NULL. `icms_orig` itself is not changed.
        database.exec(R"sql(
            UPDATE product SET icms_origin = TRIM(icms_orig)
            WHERE TRIM(icms_orig) IN ('0','1','2','3','4','5','6','7','8');
        )sql");
    }
    // The earlier list still serves here: the only column added since is `icms_origin`, which this
    // group does not name.
    addMissingColumns(database, "product", existing,
                      {{"icms_reduction_bc", "REAL"},
                       {"icms_mod_bc", "TEXT"},
                       {"icms_base_percentage", "REAL"},
                       {"icms_credit_rate", "REAL"},
                       {"ibscbs_cst", "TEXT"},
                       {"ibscbs_cclasstrib", "TEXT"}});
}

// Takes the text before the first dash if it is a code of two or three digits and something
// follows the dash. In "102 - Tributada sem crédito" the dash is character 5, so the first four
// characters are taken and trimmed to "102". A value without a dash is skipped, so running it
// again changes nothing.
void sanitizeLegacyProductTaxCodes(SQLite::Database &database)
{
    // NOT GLOB '*[^0-9]*' holds when no character is a non-digit. So "1020 - x" (four digits), "A2
    // - x" (a letter) and "102 -" (nothing after the dash) all stay as they are, and so does NULL,
    // for which INSTR is NULL and the first condition is not met.
    database.exec(R"sql(
        UPDATE product
        SET csosn_code = TRIM(SUBSTR(csosn_code, 1, INSTR(csosn_code, '-') - 1))
        WHERE INSTR(csosn_code, '-') > 0
            AND LENGTH(TRIM(SUBSTR(csosn_code, 1, INSTR(csosn_code, '-') - 1))) IN (2, 3)
            AND TRIM(SUBSTR(csosn_code, 1, INSTR(csosn_code, '-') - 1)) NOT GLOB '*[^0-9]*'
            AND TRIM(SUBSTR(csosn_code, INSTR(csosn_code, '-') + 1)) <> '';
    )sql");
}

// Serves both a new file and a current one: each step creates or adds only what is absent. The
// caller should hold a transaction, since a failure halfway throws and leaves the earlier
// statements done.
void createTables(SQLite::Database &database)
{
    // Independent of the other groups, so its place does not matter.
    ensureOperatorSchema(database);
    createCatalogTables(database);
    createSaleTables(database);
    // From here on the order counts: this step alters `sale`, and the next alters `sale`,
    // `payment` and `cash_movement`.
    createCashTables(database);
    createAccountAndIssuerTables(database);
    createInvoiceTableAndViews(database);
}

// The version decides only the two data rules; the column steps look at the file itself. From
// version 10 both rules run, from 15 only the tax code one, and from 20 neither. The caller writes
// the new `user_version` afterwards in the same transaction, so a failed upgrade is tried again
// from the old version.
void upgradeSchemaFrom(SQLite::Database &database, int oldVersion)
{
    // First, because the steps below write to tables and columns that an old file may lack, such
    // as `product_category`.
    createTables(database);
    if (oldVersion < 19)
        sanitizeLegacyProductTaxCodes(database);
    // `createTables` has these four only in the text of its CREATE TABLE, which does nothing for
    // an existing `sale`, so an older file gets them here.
    addMissingColumns(database, "sale",
                      {{"client_id", "TEXT"},
                       {"client_name", "TEXT"},
                       {"client_phone", "TEXT"},
                       {"stock_fingerprint", "TEXT"}});
    // A missing or blank brand becomes 'Geral'. DISTINCT still lets 'Bebidas' and 'bebidas' both
    // through, but the category name is a NOCASE primary key, so OR IGNORE keeps whichever comes
    // first. A category that already exists keeps its own `show_in_pdv`. From version 11 on this
    // is skipped, so brands no longer turn into categories on an upgrade.
    if (oldVersion < 11) {
        // Older files kept categories only as product brands: each brand in use becomes a category
        // shown in the sale screen.
        database.exec(R"sql(
            INSERT OR IGNORE INTO product_category (name, show_in_pdv)
            SELECT DISTINCT CASE WHEN brand IS NULL OR TRIM(brand) = '' THEN 'Geral'
                                 ELSE TRIM(brand) END,
                            1
            FROM product;
        )sql");
    }
    // Columns of the early versions. Adding only what is missing (instead of running each ALTER and
    // ignoring its failure) keeps a real failure, such as a full disk, from being swallowed inside
    // the version transaction.
    addMissingColumns(database, "product",
                      {{"stock_min", "REAL NOT NULL DEFAULT 0.0"},
                       {"sync_status", "TEXT NOT NULL DEFAULT 'synced'"}});
    // Nullable here although new files declare it NOT NULL, since ADD COLUMN would demand a
    // default. The UPDATE below then fills the gaps and leaves existing times alone.
    addMissingColumns(database, "local_account", {{"created_at", "TEXT"}});
    // Accounts read their creation time; rows of the versions without it take the time of their
    // last upload, else the upgrade's.
    database.exec(R"sql(
        UPDATE local_account
        SET created_at = COALESCE(NULLIF(TRIM(synced_at), ''),
                                  strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
        WHERE created_at IS NULL OR TRIM(created_at) = ''
    )sql");
    // Payments stored before the column existed count as one installment.
    addMissingColumns(database, "payment", {{"installments", "INTEGER NOT NULL DEFAULT 1"}});
    // Sessions stored earlier read NULL, not 0, in these amounts.
    addMissingColumns(database, "cash_session",
                      {{"declared_cash", "REAL"},
                       {"declared_pix", "REAL"},
                       {"declared_credit", "REAL"},
                       {"declared_debit", "REAL"}});
    addMissingColumns(database, "sale", {{"surcharge_value", "REAL NOT NULL DEFAULT 0.0"}});
}

} // namespace pellacorda
