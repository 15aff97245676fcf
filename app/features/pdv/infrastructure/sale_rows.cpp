/*
 * Carries rows between SQLite and ordered JSON objects. On the way out a statement's current row
 * becomes one key per column; on the way in an object becomes an INSERT whose values are bound in
 * key order. The type held in each value, not a declared column type, decides the conversion in
 * both directions.
 */
#include "features/pdv/infrastructure/sale_rows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {

// A blob comes out as a string just as text does, so a row written back stores it as text.
nlohmann::ordered_json columnValue(const SQLite::Column &column)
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

// The statement must stand on a row. Two columns with one name leave a single key, with the later
// value.
nlohmann::ordered_json rowOf(SQLite::Statement &statement)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int i = 0; i < statement.getColumnCount(); ++i)
        row[statement.getColumnName(i)] = columnValue(statement.getColumn(i));
    return row;
}

void bindValue(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value)
{
    // Integers also pass `is_number`, so they are tested first and keep all 64 bits instead of
    // becoming reals. Arrays and objects fall to the last branch and are stored as JSON text.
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

void insertRow(SQLite::Database &database, const char *table, const nlohmann::ordered_json &row)
{
    std::string columns;
    std::string placeholders;
    for (const auto &[key, value] : row.items()) {
        if (!columns.empty()) {
            columns += ", ";
            placeholders += ", ";
        }
        columns += '"' + key + '"';
        placeholders += '?';
    }
    // Keys "id" and "total" for table `sale` give INSERT INTO sale ("id", "total") VALUES (?, ?).
    // The row needs at least one key.
    SQLite::Statement insert(database, std::string("INSERT INTO ") + table + " (" + columns +
                                           ") VALUES (" + placeholders + ")");
    // SQLite numbers parameters from 1; this second pass meets the keys in the order the
    // placeholders were written.
    int index = 1;
    for (const auto &[key, value] : row.items())
        bindValue(insert, index++, value);
    insert.exec();
}

} // namespace pellacorda
