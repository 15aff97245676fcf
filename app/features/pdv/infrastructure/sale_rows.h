#pragma once

#include <nlohmann/json.hpp>

namespace SQLite {
class Column;
class Database;
class Statement;
} // namespace SQLite

namespace pellacorda {

// Rows of the sale tables as JSON maps, keyed by column name, as the records read and write them.

// A column's value: integer, real, text or null.
nlohmann::ordered_json columnValue(const SQLite::Column &column);
// The statement's current row.
nlohmann::ordered_json rowOf(SQLite::Statement &statement);
// Binds a map value: null, an integer (a boolean as 0 or 1), a real or a text.
void bindValue(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value);
// Inserts the row into `table`, one column per key, the values bound. The keys are the program's
// own column names, never outside input.
void insertRow(SQLite::Database &database, const char *table, const nlohmann::ordered_json &row);

} // namespace pellacorda
