/*
 * Converts between SQLite rows and ordered JSON objects. Reading goes from rowOf to columnValue,
 * writing from insertRow through bindRow to bindValue. Binding ignores names: a value's place in
 * the map decides its parameter, so insertRow builds its SQL from the same map it then binds.
 */
#include "core/storage/row_maps.h"

#include "core/storage/database_service.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {

nlohmann::ordered_json columnValue(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return column.getInt64();
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        // The explicit byte count keeps a text with a zero byte inside whole.
        return std::string(static_cast<const char *>(column.getBlob()), size_t(column.getBytes()));
    default:
        return nullptr;
    }
}

nlohmann::ordered_json rowOf(SQLite::Statement &statement)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // Appended in place: a query names each column once, so no key needs looking up first.
    auto &columns = row.get_ref<nlohmann::ordered_json::object_t &>();
    const int count = statement.getColumnCount();
    columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        columns.emplace_back(statement.getColumnName(i), columnValue(statement.getColumn(i)));
    return row;
}

void bindValue(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value)
{
    // Integers come before is_number, which also accepts them and would bind 5 as 5.0; an array or
    // object is bound as its JSON text.
    if (value.is_null())
        statement.bind(index);
    else if (value.is_boolean())
        statement.bind(index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer())
        statement.bind(index, value.get<int64_t>());
    else if (value.is_number())
        statement.bind(index, value.get<double>());
    else if (value.is_string())
        statement.bind(index, value.get_ref<const std::string &>());
    else
        statement.bind(index, value.dump());
}

void bindRow(SQLite::Statement &statement, const nlohmann::ordered_json &row)
{
    int index = 1;
    for (const auto &[column, value] : row.items())
        bindValue(statement, index++, value);
}

void insertRow(DatabaseService &database, const char *table, const nlohmann::ordered_json &row)
{
    // The row {"id": 7, "name": "x"} for table t gives INSERT INTO t ("id", "name") VALUES (?, ?).
    std::string sql = std::string("INSERT INTO ") + table + " (";
    std::string placeholders;
    for (const auto &[key, value] : row.items()) {
        if (!placeholders.empty()) {
            sql += ", ";
            placeholders += ", ";
        }
        sql += '"' + key + '"';
        placeholders += '?';
    }
    sql += ") VALUES (" + placeholders + ")";
    // Rows with the same keys in the same order yield the same text and so share one cached
    // statement; the lease resets it even when exec throws.
    StatementLease insert = database.statement(sql);
    bindRow(*insert, row);
    insert->exec();
}

} // namespace pellacorda
