/*
 * Answers history searches from memory instead of scanning the sale tables. `catchUp` compares the
 * index with the file and has `append` read the newer rows, or rebuilds everything when the stored
 * sales were replaced or one arrives out of date order. `find` then tests the query once against
 * each distinct text and each payment method, and walks the entries from the newest back, looking
 * up those results. It sees only what the last `catchUp` gathered, so that call has to come first.
 */
#include "features/pdv/infrastructure/sale_search_index.h"

#include "core/domain/payment_method.h"
#include "core/storage/statement_source.h"
#include "features/pdv/domain/sale.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <string_view>

namespace pellacorda {
namespace {

QString textOf(const SQLite::Column &column)
{
    return QString::fromUtf8(column.getText(), column.getBytes());
}

std::optional<QString> optionalTextOf(const SQLite::Column &column)
{
    return column.isNull() ? std::nullopt : std::optional<QString>(textOf(column));
}

// The enum's value is the bit's position, so values must stay below 32.
quint32 methodBit(PaymentMethod method)
{
    return 1u << unsigned(method);
}

// The methods of the stored texts, as reading the sale gives them: a text the program does not
// know names no method.
quint32 methodsOf(const QString &texts)
{
    // A text without a separator is a list of one, which lets the sale's own `payment_method`
    // column go through here as well.
    quint32 methods = 0;
    for (const QString &text : texts.split(QChar(0x1f))) {
        try {
            methods |= methodBit(paymentMethodFromString(text));
        } catch (const std::exception &) {
        }
    }
    return methods;
}

// The customer's name as reading the sale gives it: its own, else the customer's it names.
QString customerOf(const SQLite::Statement &row)
{
    // Only a null passes on to the next source. A stored but blank `customer_name` ends the lookup
    // there and is shown as "Consumidor Final", even when `client_name` has a value.
    std::optional<QString> name = optionalTextOf(row.getColumn(4));
    if (!name)
        name = optionalTextOf(row.getColumn(5));
    // The joined customer's name counts only when the sale's `client_id` is a text that is not
    // blank.
    if (!name && !row.getColumn(7).isNull() && row.getColumn(6).isText() &&
        !textOf(row.getColumn(6)).trimmed().isEmpty())
        name = textOf(row.getColumn(7));
    const QString shown = name.value_or(QString()).trimmed();
    return shown.isEmpty() ? QStringLiteral("Consumidor Final") : shown;
}

} // namespace

// This also puts `m_maxRowid` back to 0, which makes the next `append` start from the first sale.
void SaleSearchIndex::clear()
{
    *this = SaleSearchIndex();
}

// Gives equal texts one number, the text's place in `m_texts`: the third distinct text gets 2. The
// list and the hash must grow together, since `find` builds its hits by list position and entries
// refer to them by this number.
quint32 SaleSearchIndex::textNumber(const QString &lowerText)
{
    const auto found = m_textNumbers.constFind(lowerText);
    if (found != m_textNumbers.cend())
        return *found;
    const auto number = quint32(m_texts.size());
    m_texts.append(lowerText);
    m_textNumbers.insert(lowerText, number);
    return number;
}

void SaleSearchIndex::catchUp(StatementSource &source)
{
    if (!m_entries.empty()) {
        // Sales leave the file only all together (an account's data wiped): the newest one
        // indexed is then gone or another.
        StatementLease indexed = source.statement("SELECT id FROM sale WHERE rowid = ?");
        // Row ids can be given out again once the table is emptied, so the row's existence proves
        // nothing by itself; its sale id has to match too.
        indexed->bind(1, int64_t(m_maxRowid));
        if (!indexed->executeStep() || indexed->getColumn(0).getString() != m_maxRowidSaleId)
            clear();
    }
    // Nothing stored since: a search then reads nothing from the file.
    StatementLease newest = source.statement("SELECT COALESCE(MAX(rowid), 0) FROM sale");
    // An aggregate gives one row even for an empty table, and COALESCE turns its null into 0.
    newest->executeStep();
    if (!m_entries.empty() && newest->getColumn(0).getInt64() == m_maxRowid)
        return;
    if (m_entries.empty()) {
        // Made whole: room for every sale at once rather than growing by doubling.
        StatementLease count = source.statement("SELECT COUNT(*) FROM sale");
        count->executeStep();
        const auto sales = size_t(count->getColumn(0).getInt64());
        m_entries.reserve(sales);
        m_ids.reserve(sales * 36); // the length of a UUID
    }
    // After a `clear` above, `m_maxRowid` is 0 and this reads the whole table. Otherwise, with row
    // 10 of 3 May as the newest entry, a row 11 dated 1 May makes it return false.
    if (!append(source, m_maxRowid)) {
        // A sale dated before the newest one indexed: the order is made afresh.
        clear();
        append(source, 0);
    }
}

bool SaleSearchIndex::append(StatementSource &source, qint64 sinceRowid)
{
    // The columns are read by position below and in `customerOf`, so the two must change together.
    // The left joins keep sales that have no receipt number or customer row. The payment methods
    // come joined by character 31, the separator `methodsOf` splits at; a payment without a method
    // counts as cash, and a sale without payments gives null.
    StatementLease rows = source.statement(R"sql(
        SELECT s.rowid, s.id, r.number, s.operator_name, s.customer_name, s.client_name,
               s.client_id, c.name, s.app_name, s.created_date, s.payment_method,
               (SELECT group_concat(COALESCE(p.payment_method_id, 'cash'), char(31))
                FROM payment p WHERE p.sale_id = s.id)
        FROM sale s
        LEFT JOIN sale_receipt_number r ON r.sale_id = s.id
        LEFT JOIN customer c ON c.id = s.client_id
        WHERE s.rowid > ?
        ORDER BY s.created_date, s.rowid
    )sql");
    rows->bind(1, int64_t(sinceRowid));
    while (rows->executeStep()) {
        const SQLite::Column created = rows->getColumn(9);
        const std::string_view createdText(created.getText(), size_t(created.getBytes()));
        // An equal date is in order: ties are broken by row id, and the rows read here have higher
        // ids than those indexed before.
        if (!m_entries.empty() && createdText < m_lastCreated) {
            return false;
        }
        const qint64 rowid = rows->getColumn(0).getInt64();
        const QString id = textOf(rows->getColumn(1));
        const SQLite::Column receipt = rows->getColumn(2);
        Entry entry;
        entry.rowid = rowid;
        entry.number = saleDisplayNumber(
            receipt.isNull() ? std::nullopt : std::optional<qint64>(receipt.getInt64()), id);
        // Taken before the id is added, so it is also where the previous entry's id ends.
        // Lower-casing may change a text's length, so the offset is never computed from a fixed
        // one.
        entry.idStart = quint32(m_ids.size());
        m_ids += id.toLower().toStdString();
        entry.operatorText = textNumber(optionalTextOf(rows->getColumn(3))
                                            .value_or(QStringLiteral("Operador Padrão"))
                                            .toLower());
        entry.customerText = textNumber(customerOf(*rows).toLower());
        const std::optional<QString> app = optionalTextOf(rows->getColumn(8));
        entry.appText = app ? textNumber(app->toLower()) : noText;
        const SQLite::Column payments = rows->getColumn(11);
        // Without payment rows, the method written on the sale itself is used.
        entry.methods = payments.isNull() ? methodsOf(textOf(rows->getColumn(10)))
                                          : methodsOf(textOf(payments));
        m_entries.push_back(entry);
        // `createdText` points into the statement's current row, which the next step invalidates,
        // so the date is copied here.
        m_lastCreated.assign(createdText);
        if (rowid > m_maxRowid) {
            m_maxRowid = rowid;
            // Kept as stored, not lower-cased, because `catchUp` compares it with the file's own
            // text.
            m_maxRowidSaleId = rows->getColumn(1).getString();
        }
    }
    return true;
}

bool SaleSearchIndex::matches(const Entry &entry,
                              qsizetype position,
                              const std::vector<char> &textHits,
                              quint32 methodHits,
                              const std::string &needle,
                              const std::optional<qint64> &number) const
{
    // `noText` is no position in `textHits`, so it must be ruled out before the lookup.
    if ((number && *number == entry.number) || textHits[entry.operatorText] ||
        textHits[entry.customerText] || (entry.appText != noText && textHits[entry.appText]) ||
        (entry.methods & methodHits))
        return true;
    // With ids of 36 bytes, the entry at position 1 covers bytes 36 to 71; the last entry runs to
    // the end of `m_ids`. Without this bound a needle could match across two neighbouring ids.
    const size_t end = size_t(position) + 1 < m_entries.size()
                           ? m_entries[size_t(position) + 1].idStart
                           : m_ids.size();
    return std::string_view(m_ids).substr(entry.idStart, end - entry.idStart).find(needle) !=
           std::string_view::npos;
}

std::vector<qint64> SaleSearchIndex::find(const QString &search, qsizetype newest) const
{
    // A blank search becomes an empty text, which every text contains, so it finds all the sales
    // in range.
    const QString query = search.trimmed().toLower();
    const std::optional<qint64> number = saleSearchNumber(query);
    std::vector<char> textHits(size_t(m_texts.size()));
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        textHits[size_t(i)] = m_texts[i].contains(query);
    quint32 methodHits = 0;
    for (PaymentMethod method : allPaymentMethods) {
        if (paymentMethodLabel(method).toLower().contains(query))
            methodHits |= methodBit(method);
    }
    const std::string needle = query.toStdString();
    std::vector<qint64> found;
    // With 10 entries and `newest` 3, positions 9, 8 and 7 are tested. A `newest` above the size
    // tests them all, and 0 tests none.
    const qsizetype oldest = size() - qMin(newest, size());
    for (qsizetype position = size() - 1; position >= oldest; --position) {
        const Entry &entry = m_entries[size_t(position)];
        if (matches(entry, position, textHits, methodHits, needle, number))
            found.push_back(entry.rowid);
    }
    return found;
}

} // namespace pellacorda
