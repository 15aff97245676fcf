/*
 * Stores the catalog's products and categories in SQLite and answers its searches. A list is read
 * in two steps: the in-memory search index gives the ids in order, then productsOfIds loads their
 * rows and puts them back in that order. Product writes pass through ProductWriter, which settles
 * the id, code, cost and kept columns of a product before writing its sellable row and then its
 * product row. Category reads and changes first register the brands in use, so product_category
 * also knows names that so far exist only on products. Each product write, category rename or
 * delete, and change of id runs in a TransactionGuard and counts only once commit is reached.
 */
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"
#include "core/utils/decimal_text.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"

#include <QSet>
#include <QUuid>
#include <QVariant>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace pellacorda {
namespace {

// The LEFT JOIN keeps a product that has no sellable row; its cost then reads as null. Conditions
// and orders added to this text name the product table as p.
const char *const productSelect =
    "SELECT p.*, s.cost AS cost FROM product p LEFT JOIN sellable s ON s.id = p.sellable_id";

// ProductWriter::write looks for this text inside SQLite's error message, so it must stay equal to
// the one the database raises for a barcode already in use.
const char *const barcodeTriggerCode = "ERROR_BARCODE_ALREADY_EXISTS";

QString duplicateBarcodeMessage()
{
    return QStringLiteral("Código de barras já cadastrado em outro produto, inclusive inativo. "
                          "Informe um código diferente ou revise o cadastro existente.");
}

QString categoryNameMissingMessage()
{
    return QStringLiteral("Informe o nome da categoria.");
}

// Outer white space and letter case do not count: " GERAL " is the reserved category too.
bool isGeral(const QString &name)
{
    return name.trimmed().compare(QLatin1String("geral"), Qt::CaseInsensitive) == 0;
}

// SQL's LOWER, which folds the ASCII letters only, as its NOCASE comparison does.
QString asciiLower(QString text)
{
    // QString::toLower would also fold accented letters: "AÇÃO" would become "ação", while
    // SQLite's LOWER gives "aÇÃo", and registerProductCategories would take a known name for a new
    // one.
    for (QChar &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// True for null, for an empty text and for one of white space only. A number is never blank, as
// even 0 has the text "0".
bool isBlank(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Values travel into SQL only as bound parameters.
void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    // An invalid variant becomes SQL NULL. A null QString inside a variant is not a null variant
    // in Qt 6, so it goes on to the text case and is stored as an empty text.
    if (!value.isValid() || value.isNull()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bind(index, value.toDouble());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    // Texts arrive here, and so does any type not listed above, by way of its text form.
    default:
        statement.bind(index, utf8(value.toString()));
        break;
    }
}

void bindAll(SQLite::Statement &statement, const QVariantList &values)
{
    // SQL counts parameters from 1 and the list from 0, so values.at(0) fills the first
    // placeholder. The list must follow the order of the placeholders.
    for (int i = 0; i < values.size(); ++i)
        bindValue(statement, i + 1, values.at(i));
}

// A column as the value `Product::fromMap` expects: integers, reals, texts or null.
QVariant valueOf(const SQLite::Column &column)
{
    // The type is that of the value in this row, not the declared type of the column: SQLite may
    // hold an integer in one row and a text in the next.
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(column.getText(), column.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    default:
        return {};
    }
}

QString textAt(SQLite::Statement &statement, int index)
{
    // A null column reads as an empty text. Use valueOf where the two must be told apart.
    const SQLite::Column column = statement.getColumn(index);
    return QString::fromUtf8(column.getText(), column.getBytes());
}

// Turns the rows of one statement into maps keyed by column name.
class RowMaps
{
public:
    explicit RowMaps(const SQLite::Statement &statement)
    {
        // Names are read once per statement, not once per row. When two columns share a name, the
        // later one replaces the earlier in m_indexOf, so under productSelect "cost" is the
        // sellable's cost, which comes last.
        for (int i = 0; i < statement.getColumnCount(); ++i) {
            m_columns.append({QString::fromUtf8(statement.getColumnName(i)), i});
            m_indexOf.insert(m_columns.last().first, i);
        }
        // The current method appends at the end of its map and relies on this order by name.
        std::sort(m_columns.begin(), m_columns.end());
    }

    // The current row's value under `name`, read in place; invalid when absent or null.
    QVariant value(SQLite::Statement &statement, const QString &name) const
    {
        const auto found = m_indexOf.constFind(name);
        return found == m_indexOf.constEnd() ? QVariant() : valueOf(statement.getColumn(*found));
    }

    QVariantMap current(SQLite::Statement &statement) const
    {
        // In key order, each entry goes straight to the end of the map without a search. A null
        // column is left out: a product reads an absent key and a null one alike.
        QVariantMap row;
        for (const auto &[name, index] : m_columns) {
            const SQLite::Column column = statement.getColumn(index);
            if (!column.isNull())
                row.insert(row.cend(), name, valueOf(column));
        }
        return row;
    }

private:
    QList<std::pair<QString, int>> m_columns; // name and index, by name
    QHash<QString, int> m_indexOf;
};

// Steps the statement once and leaves it on that row. The values are copied into the map, so the
// caller may reset the statement and keep the result.
std::optional<QVariantMap> firstRow(SQLite::Statement &statement)
{
    if (!statement.executeStep())
        return std::nullopt;
    return RowMaps(statement).current(statement);
}

// The condition and orderBy are joined into the SQL as they are, so they may hold fixed text only.
// Each value goes into arguments, one for every ? of the condition, in the same order.
struct ProductQuery
{
    std::string condition;
    QVariantList arguments{};
    std::string orderBy{};
    std::optional<int> limit{};
    std::optional<int> offset{}; // only together with a limit
};

// The products of the query's rows.
QList<Product> readProducts(DatabaseService &database, ProductQuery query)
{
    std::string sql = std::string(productSelect) + " WHERE " + query.condition;
    if (!query.orderBy.empty())
        sql += " ORDER BY " + query.orderBy;
    // The placeholders of limit and offset come last in the text, so their values must be appended
    // after the caller's. A barcode conflict search that leaves out one product binds the barcode,
    // the product's id, then 1.
    if (query.limit) {
        sql += " LIMIT ?";
        query.arguments.append(*query.limit);
        if (query.offset) {
            sql += " OFFSET ?";
            query.arguments.append(*query.offset);
        }
    }
    // The catalog's lists and look-ups run on every keystroke and scan: prepared once.
    const StatementLease lease = database.statement(sql);
    SQLite::Statement &statement = *lease;
    bindAll(statement, query.arguments);
    const RowMaps rows(statement);
    QList<Product> products;
    // The lookup reads whichever row the statement stands on, so each product must be built before
    // the next step. It holds references to rows and statement and cannot outlive them.
    const Product::FieldLookup field = [&rows, &statement](const QString &name) {
        return rows.value(statement, name);
    };
    while (statement.executeStep())
        products.append(Product::fromFields(field));
    return products;
}

// The stored products of the ids, in their order. The ids go in lists of two fixed lengths, the
// last one padded with its own last id, so two cached statements serve every list.
QList<Product> productsOfIds(DatabaseService &database, const QStringList &ids)
{
    // Ten ids fill one list of 32, with the last id repeated 22 times; 33 ids already take the
    // long list. With 1,200 ids the statement runs three times, the last time with 200 ids and 300
    // repeats.
    constexpr qsizetype shortList = 32; // a screenful, as a lazily built list asks
    constexpr qsizetype longList = 500;
    const qsizetype length = ids.size() <= shortList ? shortList : longList;
    // The text depends on the length alone, never on the ids, which is what lets the cached
    // statement be found again.
    std::string sql = std::string(productSelect) + " WHERE p.id IN (?";
    for (qsizetype i = 1; i < length; ++i)
        sql += ", ?";
    sql += ')';
    QHash<QString, Product> byId;
    byId.reserve(ids.size());
    for (qsizetype start = 0; start < ids.size(); start += length) {
        const StatementLease lease = database.statement(sql);
        SQLite::Statement &statement = *lease;
        // Past the end of ids the index stays on the last one. Repeating an id inside IN does not
        // return its row twice, so the padding adds no products.
        for (qsizetype i = 0; i < length; ++i)
            statement.bind(int(i + 1), utf8(ids.at(qMin(start + i, ids.size() - 1))));
        const RowMaps rows(statement);
        const Product::FieldLookup field = [&rows, &statement](const QString &name) {
            return rows.value(statement, name);
        };
        // IN returns rows in whatever order SQLite finds them, so they are gathered by id here and
        // put in order below.
        while (statement.executeStep()) {
            Product product = Product::fromFields(field);
            const QString id = product.id();
            byId.insert(id, std::move(product));
        }
    }
    QList<Product> products;
    products.reserve(ids.size());
    // An id with no stored row is skipped, so the result may be shorter than ids. An id asked for
    // twice gives its product twice.
    for (const QString &id : ids) {
        if (const auto found = byId.constFind(id); found != byId.constEnd())
            products.append(*found);
    }
    return products;
}

bool categoryExists(SQLite::Database &database, const QString &name)
{
    // NOCASE folds ASCII letters only: "DOCES" finds "Doces", but "AÇÃO" does not find "ação".
    SQLite::Statement query(database,
                            "SELECT 1 FROM product_category WHERE name = ? COLLATE NOCASE");
    query.bind(1, utf8(name));
    return query.executeStep();
}

// Prepares, binds and runs one statement once. It suits single writes; the batches of
// ProductWriter keep their statements instead.
void execute(SQLite::Database &database, const char *sql, const QVariantList &arguments)
{
    SQLite::Statement statement(database, sql);
    bindAll(statement, arguments);
    statement.exec();
}

// ---- Writing products ----

// The column of each canonical fiscal key of an imported product.
const QList<std::pair<QString, QString>> &fiscalColumns()
{
    // The left names are those found in Product::importedFiscalFields. Each right name must also
    // be a key of productMetadata, because mergeImportWithStored writes into that map and its keys
    // become the columns of the INSERT and UPDATE.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("ncm"), QStringLiteral("ncm_code")},
        {QStringLiteral("cfop"), QStringLiteral("cfop_code")},
        {QStringLiteral("icms_cst"), QStringLiteral("csosn_code")},
        {QStringLiteral("icms_rate"), QStringLiteral("icms_aliq")},
        {QStringLiteral("cbs_rate"), QStringLiteral("cbs_aliq")},
        {QStringLiteral("ibs_rate"), QStringLiteral("ibs_aliq")},
        {QStringLiteral("icms_origin"), QStringLiteral("icms_origin")},
        {QStringLiteral("icms_reduction_bc"), QStringLiteral("icms_reduction_bc")},
        {QStringLiteral("icms_mod_bc"), QStringLiteral("icms_mod_bc")},
        {QStringLiteral("icms_base_percentage"), QStringLiteral("icms_base_percentage")},
        {QStringLiteral("icms_credit_rate"), QStringLiteral("icms_credit_rate")},
        {QStringLiteral("ibscbs_cst"), QStringLiteral("ibscbs_cst")},
        {QStringLiteral("ibscbs_cclasstrib"), QStringLiteral("ibscbs_cclasstrib")},
    };
    return columns;
}

// An empty optional gives an invalid variant, which bindValue writes as NULL.
template <typename T> QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The flag is a 64-bit integer, the same type valueOf gives for an integer column, so a stored
// flag and a new one can stand in for each other in the values map.
QVariant flag(bool value)
{
    return QVariant::fromValue<qlonglong>(value ? 1 : 0);
}

// The keys are the column names that insertProduct and updateProduct put into their SQL. They must
// be the same for every product, since the statement built for the first one serves the rest; a
// missing value is therefore a null entry and not an absent key. The balance and creation date are
// left out on purpose: an entry here would be overwritten by every update.
QVariantMap productMetadata(const Product &product)
{
    return {
        {QStringLiteral("sellable_name"), product.name()},
        {QStringLiteral("sellable_barcode"), product.barcode().trimmed()},
        {QStringLiteral("sellable_code"),
         product.code().trimmed().isEmpty() ? QString() : product.code()},
        {QStringLiteral("sellable_price"), product.price()},
        {QStringLiteral("unit_name"), product.unit()},
        {QStringLiteral("stock_min"), product.stockMin()},
        {QStringLiteral("brand"), product.category()},
        {QStringLiteral("ncm_code"), product.ncm()},
        {QStringLiteral("cfop_code"), product.cfop()},
        {QStringLiteral("csosn_code"), product.icmsCst()},
        {QStringLiteral("icms_aliq"), shortestRealText(product.icmsAliq())},
        {QStringLiteral("cbs_aliq"), product.cbsAliq()},
        {QStringLiteral("ibs_aliq"), product.ibsAliq()},
        {QStringLiteral("icms_origin"), optionalValue(product.icmsOrigin())},
        {QStringLiteral("icms_reduction_bc"), optionalValue(product.icmsReductionBc())},
        {QStringLiteral("icms_mod_bc"), optionalValue(product.icmsModBc())},
        {QStringLiteral("icms_base_percentage"), optionalValue(product.icmsBasePercentage())},
        {QStringLiteral("icms_credit_rate"), optionalValue(product.icmsCreditRate())},
        {QStringLiteral("ibscbs_cst"), optionalValue(product.ibscbsCst())},
        {QStringLiteral("ibscbs_cclasstrib"), optionalValue(product.ibscbsCclasstrib())},
        {QStringLiteral("sync_status"), product.syncStatus()},
        {QStringLiteral("is_active"), flag(product.isActive())},
        {QStringLiteral("print_production_order"), flag(product.printProductionOrder())},
        {QStringLiteral("wholesale_price"), optionalValue(product.wholesalePrice())},
        {QStringLiteral("wholesale_min_quantity"), optionalValue(product.wholesaleMinQuantity())},
    };
}

// An all-digit code without its leading zeros ("013" is 13), so codes compare as numbers.
QString numberOfCode(const QString &code)
{
    // Stops before the last character, so "000" becomes "0" and not an empty text. An empty code
    // stays empty.
    qsizetype start = 0;
    while (start < code.size() - 1 && code.at(start) == QLatin1Char('0'))
        ++start;
    return code.mid(start);
}

bool isAllDigitCode(const QString &code)
{
    return isDigitCode(code, 1, std::numeric_limits<qsizetype>::max());
}

// Both numbers must come without leading zeros, as numberOfCode gives them. Then the longer one is
// larger ("100" over "99"), and for equal lengths text order is number order. Nothing is converted
// to an integer, so long codes cannot overflow.
bool isLargerNumber(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Adds one to a decimal text, carrying from the right: "1299" turns its nines to zeros and becomes
// "1300". When every digit was a nine, "999" has become "000" and gets a 1 in front: "1000".
QString incremented(QString digits)
{
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == QLatin1Char('9'))
        digits[i--] = QLatin1Char('0');
    if (i < 0)
        return QLatin1Char('1') + digits;
    digits[i] = QChar(digits.at(i).unicode() + 1);
    return digits;
}

// Hands out the next numeric product code: one more than the largest all-digit code. That number
// is above every stored all-digit code, so no product holds it yet. The largest code is read once
// per transaction and then follows every code the transaction stores, so an import of thousands
// of products does not scan the catalog for each one.
class ProductCodeSequence
{
public:
    explicit ProductCodeSequence(SQLite::Database &database) : m_database(database) {}

    // Asking does not use the code up: two calls with no noteStored between them give the same
    // code. With no numeric code in the catalog the first one is "1".
    QString next()
    {
        if (!m_largest)
            m_largest = readLargest();
        const QString candidate = incremented(*m_largest);
        // Fifteen nines are the last stop: the next number has 16 digits and is refused. Smaller
        // gaps in the numbering are not searched for.
        if (candidate.size() > 15) {
            throw FormatError(QStringLiteral("A sequência do Código do Produto excedeu 15 "
                                             "caracteres. Informe um código alfanumérico."));
        }
        return candidate;
    }

    void noteStored(const QString &previousCode, const QString &storedCode)
    {
        // Nothing has been read yet, and a later readLargest will find the stored code in the
        // table by itself.
        if (!m_largest)
            return;
        // Example: the largest is 120 and its product, stored as "0120", is recoded to "A1".
        // Another product may hold 120 too or the largest may now be 97, and only the table can
        // tell. Rewriting "0120" as "120" leaves the number in place and needs no new read.
        if (isAllDigitCode(previousCode) && numberOfCode(previousCode) == *m_largest &&
            !(isAllDigitCode(storedCode) && numberOfCode(storedCode) == *m_largest)) {
            m_largest.reset(); // the largest may have gone; read it again when next asked
        } else if (isAllDigitCode(storedCode) &&
                   isLargerNumber(numberOfCode(storedCode), *m_largest)) {
            m_largest = numberOfCode(storedCode);
        }
    }

private:
    QString readLargest()
    {
        // The GLOB leaves out each code with a character other than 0 to 9. The largest is picked
        // in C++ because SQL's MAX would compare the codes as texts and put "9" above "10".
        SQLite::Statement codes(m_database, R"sql(
            SELECT sellable_code FROM product
            WHERE sellable_code <> '' AND sellable_code NOT GLOB '*[^0-9]*'
        )sql");
        QString largest = QStringLiteral("0");
        while (codes.executeStep()) {
            const QString number = numberOfCode(textAt(codes, 0));
            if (isLargerNumber(number, largest))
                largest = number;
        }
        return largest;
    }

    SQLite::Database &m_database;
    // Empty until a code is first asked for, and again after the product holding the largest code
    // gave it up.
    std::optional<QString> m_largest;
};

// Both bind the same values in the same order.
const char *const insertSellableSql = R"sql(
    INSERT INTO sellable (name, barcode, price, cost, wholesale_price, wholesale_min_quantity,
                          ref_code, id)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?)
)sql";
// The id is the last column of the INSERT above as well, so the last bound value falls on this
// WHERE.
const char *const updateSellableSql = R"sql(
    UPDATE sellable SET name = ?, barcode = ?, price = ?, cost = ?, wholesale_price = ?,
                        wholesale_min_quantity = ?, ref_code = ?
    WHERE id = ?
)sql";

// Writes products inside the caller's transaction, with its statements prepared once for a whole
// batch.
class ProductWriter
{
public:
    // The caller opens the transaction before the first write and commits after the last one; the
    // writer does neither.
    ProductWriter(SQLite::Database &transaction, const Clock &clock)
        : m_database(transaction), m_clock(clock), m_codes(transaction)
    {
    }

    // Gives the bare product row, without the cost, which lies in the sellable row. Columns that
    // are null are absent from the map and read as invalid variants.
    std::optional<QVariantMap> storedProduct(const QString &id)
    {
        SQLite::Statement &query = prepared(m_selectProduct, "SELECT * FROM product WHERE id = ?");
        query.bind(1, utf8(id));
        std::optional<QVariantMap> row = firstRow(query);
        // Ends the read so the prepared statement can be bound again for the next product.
        query.reset();
        return row;
    }

    // The product on this machine (not importing) or from an import; `stored` is its row when
    // the caller has read it already. SQLite's barcode guard becomes the shop's message.
    void write(const Product &product, std::optional<QVariantMap> stored, bool importing)
    {
        try {
            writeRow(product, std::move(stored), importing);
        } catch (const SQLite::Exception &error) {
            // Any other database error passes on unchanged.
            if (std::string_view(error.what()).find(barcodeTriggerCode) != std::string_view::npos)
                throw FormatError(duplicateBarcodeMessage());
            throw;
        }
    }

private:
    void writeRow(const Product &product, std::optional<QVariantMap> stored, bool importing)
    {
        if (!importing) {
            // A code of spaces only counts as none, and further down it is replaced by the next
            // number. Imported codes do not pass through this check.
            const QString code = product.code().trimmed().isEmpty() ? QString() : product.code();
            if (const std::optional<QString> refusal = validateProductCode(code))
                throw FormatError(*refusal);
        }
        // updateProductPreservingStock hands over a row it read before its stock movement, so the
        // stock_quantity in it is the balance before that movement.
        if (!stored)
            stored = storedProduct(product.id());
        // A stored row without a status counts as waiting too. Returning here leaves the sellable
        // row and the code sequence untouched as well.
        if (importing && stored &&
            stored->value(QStringLiteral("sync_status")).toString() != QLatin1String("synced")) {
            return; // changes waiting for upload win over the import
        }
        if (!importing && stored) {
            // Units are compared without outer spaces and letter case, so " kg" and "KG" are the
            // same. A real change is refused once quantities exist, because they carry no
            // conversion: a balance of 5 KG would turn into 5 UN.
            const QString storedUnit = stored->value(QStringLiteral("unit_name")).toString();
            if (storedUnit.trimmed().toUpper() != product.unit().trimmed().toUpper() &&
                (hasStockMovements(product.id()) ||
                 stored->value(QStringLiteral("stock_quantity")).toDouble() != 0)) {
                throw FormatError(
                    QStringLiteral("A unidade não pode mudar em produto com saldo ou "
                                   "movimentações. Cadastre outro produto para uma unidade "
                                   "diferente."));
            }
        }

        // A product gets its own id as sellable id, unless its stored row already names another.
        QString sellableId = product.id();
        if (stored && !isBlank(stored->value(QStringLiteral("sellable_id"))))
            sellableId = stored->value(QStringLiteral("sellable_id")).toString();
        // Two things are told apart here: no value means there is no sellable row and one must be
        // inserted, while a null inside means the row exists without a cost.
        const std::optional<QVariant> storedCost = sellableCost(sellableId);

        QVariantMap values = productMetadata(product);
        // An import has no say in this flag: a stored product keeps its own and a new one starts
        // with it off.
        if (importing) {
            values[QStringLiteral("print_production_order")] =
                stored ? stored->value(QStringLiteral("print_production_order")) : flag(false);
        }
        // A cost of 0 from an import means unknown for a stored product: with 7.50 stored, 7.50
        // stays. A local edit to 0 is written as 0, and so is the cost of a newly imported
        // product.
        QVariant cost = product.costPrice();
        if (importing && stored) {
            mergeImportWithStored(product, *stored, values);
            if (product.costPrice() == 0)
                cost = storedCost && !storedCost->isNull() ? *storedCost : QVariant(0.0);
        }
        // Taken from the row as it was, since noteStored must learn which code the product gives
        // up.
        const QString previousCode =
            stored ? stored->value(QStringLiteral("sellable_code")).toString() : QString();
        // A reference into values, so a code handed out below reaches both the sellable row and
        // the product row.
        QVariant &code = values[QStringLiteral("sellable_code")];
        // With 120 as the largest number, a product without a code gets "121". A stored product
        // that an import updates is left out: it keeps the code it has, even a blank one.
        if ((!importing || !stored) && isBlank(code))
            code = m_codes.next();

        // Whether to insert or update is decided by the sellable row itself and not by the product
        // row, as either may exist without the other.
        writeSellable(sellableId, storedCost.has_value(), product, values, cost);
        if (stored) {
            updateProduct(product.id(), values);
        } else {
            // The quantity is checked only for a new product, since an update does not write it.
            // Negative balances are allowed. A refusal throws after the sellable row was written,
            // so the caller must not commit.
            validateProductQuantity(product.unit(), product.stock(),
                                    {.allowZero = true, .allowNegative = true});
            insertProduct(product, sellableId, values);
        }
        // Reported only after both rows are written, so the sequence never counts a code whose
        // write failed.
        m_codes.noteStored(previousCode, code.toString());
    }

    // What an import may not change on a stored product.
    static void
    mergeImportWithStored(const Product &product, const QVariantMap &stored, QVariantMap &values)
    {
        // Copies the stored value over the imported one. A column that was null is absent from
        // stored and so becomes null again.
        const auto keep = [&](const QString &column) { values[column] = stored.value(column); };
        keep(QStringLiteral("stock_min"));
        keep(QStringLiteral("unit_name"));
        // An import replaces the code only when it brings one.
        if (product.code().trimmed().isEmpty())
            keep(QStringLiteral("sellable_code"));
        // An import's "Geral" is taken as no category: a product stored under "Bebidas" stays
        // there, while "Doces" would replace it.
        if (product.category().trimmed().isEmpty() || isGeral(product.category()))
            keep(QStringLiteral("brand"));
        // Without a set of imported fields, all the imported fiscal values replace the stored
        // ones. With a set, only the fields it names do, so an empty set keeps every stored fiscal
        // column.
        if (const std::optional<QSet<QString>> &imported = product.importedFiscalFields()) {
            for (const auto &[key, column] : fiscalColumns()) {
                if (!imported->contains(key))
                    keep(column);
            }
        }
        // Price and minimum quantity are kept as a pair; otherwise the stored wholesale price
        // would apply from the quantity of the import.
        if (!product.wholesalePrice() &&
            !stored.value(QStringLiteral("wholesale_price")).isNull()) {
            keep(QStringLiteral("wholesale_price"));
            keep(QStringLiteral("wholesale_min_quantity"));
        }
    }

    bool hasStockMovements(const QString &productId)
    {
        // One row is enough to answer, so the search stops at the first movement.
        SQLite::Statement &query =
            prepared(m_selectMovement, "SELECT 1 FROM stock_movement WHERE product_id = ? LIMIT 1");
        query.bind(1, utf8(productId));
        const bool found = query.executeStep();
        query.reset();
        return found;
    }

    // The stored cost price of the sellable row, or nothing when there is no such row.
    std::optional<QVariant> sellableCost(const QString &sellableId)
    {
        // The cost is copied out before the reset, because a column can be read only while the
        // statement stands on its row.
        SQLite::Statement &query =
            prepared(m_selectSellable, "SELECT cost FROM sellable WHERE id = ?");
        query.bind(1, utf8(sellableId));
        std::optional<QVariant> cost;
        if (query.executeStep())
            cost = valueOf(query.getColumn(0));
        query.reset();
        return cost;
    }

    // The code and the wholesale terms come from values, where a generated code and the columns
    // kept from the stored row are found; product still holds what the caller sent. Name, barcode
    // and price have no such rule and are read from product.
    void writeSellable(const QString &sellableId,
                       bool exists,
                       const Product &product,
                       const QVariantMap &values,
                       const QVariant &cost)
    {
        SQLite::Statement &statement = exists ? prepared(m_updateSellable, updateSellableSql)
                                              : prepared(m_insertSellable, insertSellableSql);
        bindAll(statement, {product.name(), product.barcode().trimmed(), product.price(), cost,
                            values.value(QStringLiteral("wholesale_price")),
                            values.value(QStringLiteral("wholesale_min_quantity")),
                            values.value(QStringLiteral("sellable_code")), sellableId});
        run(statement);
    }

    // `values` holds the same columns for every product, so one statement serves them all.
    void insertProduct(const Product &product, const QString &sellableId, const QVariantMap &values)
    {
        // Built from the keys of the first product. The 25 columns of productMetadata, with id and
        // sellable_id before them and stock and creation date after, make 29 parameters.
        if (!m_insertProduct) {
            const QStringList columns = values.keys();
            m_insertProduct.emplace(
                m_database, "INSERT INTO product (id, sellable_id, " +
                                utf8(columns.join(QStringLiteral(", "))) +
                                ", stock_quantity, created_date) VALUES (?, ?" +
                                utf8(QStringLiteral(", ?").repeated(columns.size())) + ", ?, ?)");
        }
        // QMap gives keys and values in the same sorted order, so each value meets the column name
        // written at its place. Changing the order here means changing the SQL text above too.
        QVariantList arguments = {product.id(), sellableId};
        arguments.append(values.values());
        arguments << product.stock() << localIsoTimestamp(m_clock());
        bindAll(*m_insertProduct, arguments);
        run(*m_insertProduct);
    }

    void updateProduct(const QString &id, const QVariantMap &values)
    {
        // The separator closes each name but the last, and the tail closes that one: the keys a
        // and b give "a = ?, b = ?". The id is bound last. With no stock_quantity among the keys,
        // an update cannot alter the balance.
        if (!m_updateProduct) {
            m_updateProduct.emplace(m_database,
                                    "UPDATE product SET " +
                                        utf8(values.keys().join(QStringLiteral(" = ?, "))) +
                                        " = ? WHERE id = ?");
        }
        bindAll(*m_updateProduct, values.values() << id);
        run(*m_updateProduct);
    }

    static void run(SQLite::Statement &statement)
    {
        // Reset even when the write fails, so the statement serves the next product.
        struct Reset
        {
            SQLite::Statement &statement;
            // After a failed step SQLite's reset reports the same error again. The plain reset
            // would throw it from this destructor while the first exception is under way and end
            // the program; tryReset only returns it.
            ~Reset() { statement.tryReset(); }
        } reset{statement};
        statement.exec();
    }

    // After the first call the sql is ignored and the slot's statement is returned, so each slot
    // must always be given the same text.
    SQLite::Statement &prepared(std::optional<SQLite::Statement> &slot, const std::string &sql)
    {
        if (!slot)
            slot.emplace(m_database, sql);
        return *slot;
    }

    SQLite::Database &m_database;
    // Held by reference: the clock passed in must outlive the writer.
    const Clock &m_clock;
    ProductCodeSequence m_codes;
    // The statements stay empty until first needed, so saving a single product prepares only what
    // it uses.
    std::optional<SQLite::Statement> m_selectProduct;
    std::optional<SQLite::Statement> m_selectMovement;
    std::optional<SQLite::Statement> m_selectSellable;
    std::optional<SQLite::Statement> m_insertSellable;
    std::optional<SQLite::Statement> m_updateSellable;
    std::optional<SQLite::Statement> m_insertProduct;
    std::optional<SQLite::Statement> m_updateProduct;
};

} // namespace

// The backgroundReads pointer may be null; prepareBestSelling then does nothing. The database is
// kept by reference and must outlive the repository.
SqliteCatalogRepository::SqliteCatalogRepository(DatabaseService &database,
                                                 Clock clock,
                                                 BackgroundReader *backgroundReads)
    : m_database(database), m_clock(std::move(clock)), m_backgroundReads(backgroundReads)
{
}

DatabaseService &SqliteCatalogRepository::service()
{
    return m_database;
}

SQLite::Database &SqliteCatalogRepository::connection()
{
    return service().database();
}

// Callers ask for the index on each read and do not keep the reference, so every read passes
// through the keeper that feeds it the stored changes.
ProductSearchIndex &SqliteCatalogRepository::searchIndex()
{
    return m_searchIndex.current(service());
}

QList<Product> SqliteCatalogRepository::getProductsByIds(const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    return productsOfIds(service(), ids);
}

QList<Product> SqliteCatalogRepository::getProducts(int limit)
{
    return getProductsByIds(searchIndex().firstByName(limit).toList());
}

ProductIds SqliteCatalogRepository::searchByCategoryIds(const CatalogFilter &filter)
{
    return searchIndex().byName(filter);
}

QList<Product> SqliteCatalogRepository::searchByCategory(const CatalogFilter &filter)
{
    return getProductsByIds(searchByCategoryIds(filter).toList());
}

ProductIds SqliteCatalogRepository::bestSellingProductIds(const CatalogFilter &filter)
{
    // This list alone is ordered by quantity sold, so it alone asks the keeper for those
    // quantities.
    return m_searchIndex.current(service(), ProductIndexKeeper::Needs::soldQuantities)
        .bestSelling(filter);
}

QCoro::Task<> SqliteCatalogRepository::prepareBestSelling()
{
    // Leaving early costs no correctness: bestSellingProductIds asks for the sold quantities
    // itself. The coroutine uses members of this object, so the repository must live until the
    // task has ended.
    if (!m_backgroundReads)
        co_return;
    DatabaseService &database = service();
    co_await m_searchIndex.prepareSoldQuantities(database, *m_backgroundReads);
}

QList<Product> SqliteCatalogRepository::bestSellingProducts(const CatalogFilter &filter)
{
    return getProductsByIds(bestSellingProductIds(filter).toList());
}

ProductIds SqliteCatalogRepository::searchProductIds(const QString &query)
{
    const QString text = query.trimmed();
    // A search text of white space only counts as empty and shows the first 50 products by name.
    return text.isEmpty() ? searchIndex().firstByName(50) : searchIndex().ranked(text);
}

QList<Product> SqliteCatalogRepository::searchProducts(const QString &query)
{
    return getProductsByIds(searchProductIds(query).toList());
}

QStringList SqliteCatalogRepository::activeProductIdsWithBarcode(const QString &barcode)
{
    return searchIndex().activeWithBarcode(barcode);
}

QStringList SqliteCatalogRepository::activeProductIdsWithCode(const QString &code)
{
    return searchIndex().activeWithCode(code);
}

std::optional<Product> SqliteCatalogRepository::getProductById(const QString &id)
{
    // Reads the table directly and has no condition on is_active, so it finds inactive products
    // too.
    const QList<Product> found =
        readProducts(service(), {.condition = "p.id = ?", .arguments = {id}, .limit = 1});
    return found.isEmpty() ? std::nullopt : std::optional<Product>(found.first());
}

std::optional<Product>
SqliteCatalogRepository::findBarcodeConflict(const QString &barcode,
                                             const std::optional<QString> &exceptProductId)
{
    const QString trimmed = barcode.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Inactive products count as conflicts as well. Ordering by id makes the answer the same each
    // time when several products hold the barcode.
    ProductQuery query{.condition = "TRIM(p.sellable_barcode) = ?",
                       .arguments = {trimmed},
                       .orderBy = "p.id",
                       .limit = 1};
    // A product being edited must not conflict with its own stored barcode.
    if (exceptProductId) {
        query.condition += " AND p.id <> ?";
        query.arguments.append(*exceptProductId);
    }
    const QList<Product> found = readProducts(service(), query);
    return found.isEmpty() ? std::nullopt : std::optional<Product>(found.first());
}

QStringList SqliteCatalogRepository::getDuplicateBarcodes()
{
    // An empty list is a full answer, meaning that no barcode is shared. Only a missing value,
    // where the index cannot vouch for trimming or order as SQL does them, leads to the query
    // below.
    if (std::optional<QStringList> shared = searchIndex().sharedBarcodes())
        return *shared;
    SQLite::Statement query(connection(), R"sql(
        SELECT TRIM(sellable_barcode) AS barcode FROM product
        WHERE TRIM(sellable_barcode) <> ''
        GROUP BY TRIM(sellable_barcode)
        HAVING COUNT(*) > 1
        ORDER BY barcode
    )sql");
    QStringList barcodes;
    while (query.executeStep())
        barcodes.append(textAt(query, 0));
    return barcodes;
}

ProductIds SqliteCatalogRepository::managementProductIds(const ManagementProductQuery &query)
{
    return searchIndex().management(query);
}

QList<Product> SqliteCatalogRepository::queryManagementProducts(const ManagementProductQuery &query)
{
    return getProductsByIds(managementProductIds(query).toList());
}

QList<Product> SqliteCatalogRepository::getPendingSyncProducts()
{
    // Inactive products are left out whatever their status, and so is a row whose sync_status is
    // null, since a comparison with null is not true in SQL.
    return readProducts(service(), {.condition = "p.is_active = 1 AND p.sync_status <> 'synced'",
                                    .orderBy = "p.created_date ASC"});
}

bool SqliteCatalogRepository::isRemoteSyncBlocked()
{
    SQLite::Statement query(
        connection(), "SELECT value FROM catalog_maintenance WHERE key = 'remote_sync_blocked'");
    // Sync counts as blocked only when the row exists and holds exactly "1"; a missing row means
    // it is not.
    return query.executeStep() && query.getColumn(0).getString() == "1";
}

void SqliteCatalogRepository::registerProductCategories()
{
    // Names already known in any letter case are left as they are; only a brand not seen yet is
    // written, so reading the categories writes nothing on most days.
    QSet<QString> known;
    {
        // The inner block gives the lease back before the loop below starts writing to the same
        // table.
        const StatementLease names =
            service().statement("SELECT LOWER(name) FROM product_category");
        while (names->executeStep())
            known.insert(textAt(*names, 0));
    }
    // The set of known names does not grow in this loop. If the brands "Doces" and "DOCES" are
    // both new, both reach the INSERT, and the second is left to OR IGNORE and the table's own
    // uniqueness rule.
    for (const QString &category : searchIndex().categoriesInUse()) {
        if (known.contains(asciiLower(category)))
            continue;
        // A category found on a product starts hidden: getCategories leaves it out until
        // setCategoryVisibility turns it on.
        const StatementLease insert = service().statement(
            "INSERT OR IGNORE INTO product_category (name, show_in_pdv) VALUES (?, 0)");
        insert->bind(1, utf8(category));
        insert->exec();
    }
}

QStringList SqliteCatalogRepository::getCategories()
{
    SQLite::Database &database = connection();
    // Must come before the SELECT, or a brand just stored would be missing from the names. The
    // same holds for getCategorySettings.
    registerProductCategories();
    SQLite::Statement query(database, R"sql(
        SELECT name FROM product_category WHERE show_in_pdv = 1 ORDER BY name COLLATE NOCASE
    )sql");
    QStringList names;
    while (query.executeStep())
        names.append(textAt(query, 0));
    return names;
}

QList<CategorySetting> SqliteCatalogRepository::getCategorySettings()
{
    SQLite::Database &database = connection();
    registerProductCategories();
    SQLite::Statement query(database, R"sql(
        SELECT name, show_in_pdv FROM product_category ORDER BY name COLLATE NOCASE
    )sql");
    QList<CategorySetting> settings;
    while (query.executeStep())
        settings.append({textAt(query, 0), query.getColumn(1).getInt64() == 1});
    return settings;
}

void SqliteCatalogRepository::createCategory(const QString &name)
{
    const QString trimmed = name.trimmed();
    // White space alone is refused; otherwise the trimmed name is stored, hidden at first. A name
    // the table refuses as a duplicate raises no error.
    if (trimmed.isEmpty())
        throw ArgumentError(categoryNameMissingMessage());
    execute(connection(),
            "INSERT OR IGNORE INTO product_category (name, show_in_pdv) VALUES (?, 0)", {trimmed});
}

void SqliteCatalogRepository::setCategoryVisibility(const QString &name, bool isVisible)
{
    // A name that matches no category changes nothing and raises no error.
    execute(connection(),
            "UPDATE product_category SET show_in_pdv = ? WHERE name = ? COLLATE NOCASE",
            {isVisible ? 1 : 0, name});
}

void SqliteCatalogRepository::renameCategory(const QString &oldName, const QString &newName)
{
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(categoryNameMissingMessage());
    // Only the new name is checked here; changeCategory refuses Geral as the old one.
    if (isGeral(trimmed))
        throw GeneralError(QStringLiteral("O nome Geral é reservado."));
    changeCategory(oldName, trimmed);
}

void SqliteCatalogRepository::deleteCategory(const QString &name)
{
    // No new name means delete: the products move to Geral and the category's row goes.
    changeCategory(name, std::nullopt);
}

void SqliteCatalogRepository::changeCategory(const QString &oldName,
                                             const std::optional<QString> &newName)
{
    const QString old = oldName.trimmed();
    if (isGeral(old)) {
        throw GeneralError(
            QStringLiteral("A categoria Geral é obrigatória e não pode ser alterada."));
    }
    SQLite::Database &database = connection();
    // Opened before the registration below, so the names it adds belong to the same transaction as
    // the change.
    TransactionGuard transaction(database);
    // Without this, a category known only as the brand of some product would be reported as not
    // found.
    registerProductCategories();
    if (!categoryExists(database, old))
        throw GeneralError(QStringLiteral("Categoria não encontrada."));
    if (newName) {
        // The old name itself is excepted, so a rename that changes only letter case, such as
        // "doces" to "Doces", is not refused as a duplicate.
        SQLite::Statement other(database, R"sql(
            SELECT 1 FROM product_category
            WHERE name = ?1 COLLATE NOCASE AND name <> ?2 COLLATE NOCASE
        )sql");
        bindAll(other, {*newName, old});
        if (other.executeStep())
            throw GeneralError(QStringLiteral("Já existe uma categoria com esse nome."));
        execute(database, "UPDATE product_category SET name = ? WHERE name = ? COLLATE NOCASE",
                {*newName, old});
    } else {
        // The products of a deleted category need Geral to move to, so it is created, visible, if
        // it is missing.
        database.exec(
            "INSERT OR IGNORE INTO product_category (name, show_in_pdv) VALUES ('Geral', 1)");
    }
    // Catches every spelling of the brand that differs only in outer spaces or ASCII letter case,
    // on inactive products too. A synced product becomes pending_update so the new brand is sent;
    // one already waiting keeps its status, which may say more than an update.
    execute(database, R"sql(
        UPDATE product
        SET brand = ?,
            sync_status = CASE WHEN sync_status = 'synced' THEN 'pending_update' ELSE sync_status END
        WHERE TRIM(COALESCE(brand, '')) = ? COLLATE NOCASE
    )sql",
            {newName.value_or(QStringLiteral("Geral")), old});
    // By now no product carries the brand any more, so the next registerProductCategories will not
    // bring the category back.
    if (!newName)
        execute(database, "DELETE FROM product_category WHERE name = ? COLLATE NOCASE", {old});
    transaction.commit();
}

void SqliteCatalogRepository::saveProduct(const Product &product)
{
    SQLite::Database &database = connection();
    TransactionGuard transaction(database);
    // The writer reads the stored row itself. For an id already stored it updates the product and
    // leaves the balance alone; product.stock() counts only for a new one.
    ProductWriter(database, m_clock).write(product, std::nullopt, false);
    transaction.commit();
}

void SqliteCatalogRepository::updateProductPreservingStock(const Product &product,
                                                           double shownBalance)
{
    SQLite::Database &database = connection();
    TransactionGuard transaction(database);
    ProductWriter writer(database, m_clock);
    std::optional<QVariantMap> stored = writer.storedProduct(product.id());
    // Checked here because the writer would insert a product whose row it does not find.
    if (!stored)
        throw GeneralError(QStringLiteral("Produto não encontrado."));
    // A NaN differs from every number, so it would pass the comparison below as a changed balance.
    if (!std::isfinite(shownBalance))
        throw FormatError(QStringLiteral("Saldo original inválido."));
    // An untouched balance creates no movement. If the editor showed 10 and the user entered 12,
    // the movement is +2; should 3 have been sold meanwhile, the stored 7 becomes 9 and not 12.
    if (product.stock() != shownBalance) {
        const double difference = product.stock() - shownBalance;
        // The difference is negative when the balance was lowered: 10 shown and 8 entered give -2.
        const ProductQuantityOptions anyBalance{.allowZero = true, .allowNegative = true};
        validateProductQuantity(product.unit(), product.stock(), anyBalance);
        validateProductQuantity(product.unit(), difference, anyBalance);
        // Added to the balance stored now, so sales made while the editor was open are kept.
        SqliteStockLedger(m_database)
            .applyLocalStockMovement({.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                      .saleId = std::nullopt,
                                      .productId = product.id(),
                                      .kind = StockMovementKind::adjustment,
                                      .deltaMillis = productQuantityMillis(difference),
                                      .unitName = product.unit(),
                                      .createdAt = localIsoTimestamp(m_clock()),
                                      .requireActive = false});
    }
    // Comes after the movement and does not undo it, since updateProduct leaves stock_quantity
    // out.
    writer.write(product, std::move(stored), false);
    transaction.commit();
}

void SqliteCatalogRepository::saveProducts(const QList<Product> &products)
{
    if (products.isEmpty())
        return;
    SQLite::Database &database = connection();
    TransactionGuard transaction(database);
    // One writer for the whole list shares its prepared statements and its code sequence. Commit
    // is reached only if every product was written: one refused barcode stops the entire import,
    // while products waiting for upload are passed over quietly.
    ProductWriter writer(database, m_clock);
    for (const Product &product : products)
        writer.write(product, std::nullopt, true);
    transaction.commit();
}

void SqliteCatalogRepository::markProductSynced(const QString &localId, const QString &remoteId)
{
    // The status is an SQL expression, so the inner quotes belong to it.
    rekeyProduct(localId, remoteId, "'synced'");
}

void SqliteCatalogRepository::linkProduct(const QString &localId, const QString &remoteId)
{
    // What waits for upload still goes up, now to the backend's own product.
    rekeyProduct(localId, remoteId,
                 "CASE WHEN sync_status = 'synced' THEN 'synced' ELSE 'pending_update' END");
}

// Moves a product to the id the backend gave it, in every table here that refers to it: sellable,
// product, sale_item and stock_movement. The syncStatus text is joined into the SQL, so only fixed
// expressions may be passed.
void SqliteCatalogRepository::rekeyProduct(const QString &localId,
                                           const QString &remoteId,
                                           const char *syncStatus)
{
    SQLite::Database &database = connection();
    TransactionGuard transaction(database);
    SQLite::Statement product(database, "SELECT sellable_id FROM product WHERE id = ?");
    product.bind(1, utf8(localId));
    // An unknown local id is no error; the call ends without changing anything.
    if (!product.executeStep())
        return;
    const QVariant storedSellable = valueOf(product.getColumn(0));
    // Ends the read before the same row is updated. The sellable id was copied out above, while
    // the statement still stood on the row.
    product.reset();

    const std::string setStatus = std::string("sync_status = ") + syncStatus;
    // A blank remote id means the product keeps its local one, and then only its status changes.
    const QString target = remoteId.trimmed().isEmpty() ? localId : remoteId.trimmed();
    if (target == localId) {
        execute(database, ("UPDATE product SET " + setStatus + " WHERE id = ?").c_str(), {localId});
        transaction.commit();
        return;
    }
    // A product row that names no sellable is taken to share its id with it, as ProductWriter
    // does.
    const QString sellableId = isBlank(storedSellable) ? localId : storedSellable.toString();
    // A sellable row already under the new id is used as it is.
    execute(database, R"sql(
        UPDATE sellable SET id = ?1
        WHERE id = ?2 AND NOT EXISTS (SELECT 1 FROM sellable WHERE id = ?1)
    )sql",
            {target, sellableId});
    // Sets sellable_id to the new id as well: by now a sellable row under it was either there
    // before or has just been renamed. Each numbered parameter is bound once, however often it
    // appears.
    execute(
        database,
        ("UPDATE product SET id = ?1, sellable_id = ?1, " + setStatus + " WHERE id = ?2").c_str(),
        {target, localId});
    // Past sales are found by the old product id, and both of their references move together.
    execute(database,
            "UPDATE sale_item SET product_id = ?1, sellable_id = ?1 WHERE product_id = ?2",
            {target, localId});
    // If the movements stayed behind, hasStockMovements would find none under the new id, and the
    // unit of a product with a zero balance could be changed in spite of its history.
    execute(database, "UPDATE stock_movement SET product_id = ? WHERE product_id = ?",
            {target, localId});
    transaction.commit();
}

} // namespace pellacorda
