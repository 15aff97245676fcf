/*
 * Reads a statement's current row into an ordered JSON object and binds such an object's values to
 * parameters, leaving stepping, resetting and executing to the caller.
 */
#include "core/storage/sql_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda::SqlRow {
namespace {

nlohmann::ordered_json valueOf(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return column.getInt64();
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return std::string(static_cast<const char *>(column.getBlob()), size_t(column.getBytes()));
    default:
        return nullptr;
    }
}

void bindValue(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value)
{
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

} // namespace

nlohmann::ordered_json current(SQLite::Statement &statement)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // A name the query repeats keeps its first place but takes the last value: id = 1 then id = 9
    // gives {"id": 9}.
    for (int i = 0; i < statement.getColumnCount(); ++i)
        row[statement.getColumnName(i)] = valueOf(statement.getColumn(i));
    return row;
}

void bindAll(SQLite::Statement &statement, const nlohmann::ordered_json &row)
{
    // Keys are not compared with parameter names, so the SQL must list its parameters in the map's
    // order; SQLite numbers them from 1.
    int index = 1;
    for (const auto &[column, value] : row.items())
        bindValue(statement, index++, value);
}

} // namespace pellacorda::SqlRow
