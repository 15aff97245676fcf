#include "core/storage/statement_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cstdint>

namespace pellacorda {

StatementRow::StatementRow(SQLite::Statement &statement) : m_statement(statement)
{
    const int count = statement.getColumnCount();
    m_names.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_names.emplace_back(statement.getColumnName(i));
}

int StatementRow::indexOf(const char *column) const
{
    // Names come as literals of the code that reads: the same address on every row. Each
    // address is remembered in the first free place from its hash on; a full table only forgets.
    const auto address = reinterpret_cast<std::uintptr_t>(column);
    size_t place = (address * 0x9E3779B97F4A7C15u) >> 56;
    for (size_t probes = 0; probes < m_remembered.size(); ++probes) {
        const Remembered &remembered = m_remembered[place];
        if (remembered.column == column)
            return remembered.index;
        if (!remembered.column)
            break;
        place = (place + 1) % m_remembered.size();
    }
    int index = -1;
    for (int i = 0; i < int(m_names.size()); ++i) {
        if (m_names[size_t(i)] == column) {
            index = i;
            break;
        }
    }
    if (!m_remembered[place].column)
        m_remembered[place] = {column, index};
    return index;
}

std::optional<StoredValue> StatementRow::valueOf(const char *column) const
{
    const int index = indexOf(column);
    if (index < 0)
        return std::nullopt;
    const SQLite::Column value = m_statement.getColumn(index);
    switch (value.getType()) {
    case SQLITE_INTEGER: {
        const qint64 integer = value.getInt64();
        return StoredValue{
            .type = StoredValue::Type::integer, .integer = integer, .real = double(integer)};
    }
    case SQLITE_FLOAT:
        return StoredValue{.type = StoredValue::Type::real, .real = value.getDouble()};
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // An empty value has no bytes at all; it still reads as an empty text, not a null one.
        const auto *bytes = static_cast<const char *>(value.getBlob());
        return StoredValue{.type = StoredValue::Type::text,
                           .text = QByteArrayView(bytes ? bytes : "", value.getBytes())};
    }
    default:
        return std::nullopt;
    }
}

} // namespace pellacorda
