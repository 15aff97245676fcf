#pragma once

#include <nlohmann/json.hpp>

namespace SQLite {
class Column;
class Statement;
} // namespace SQLite

namespace pellacorda {

class DatabaseService;

// Rows as the records' JSON maps (`toMap`/`fromMap`), keyed by column name.

// A column's value: integer, real, text or null.
nlohmann::ordered_json columnValue(const SQLite::Column &column);
// The statement's current row.
nlohmann::ordered_json rowOf(SQLite::Statement &statement);
// Binds a map value: null, an integer (a boolean as 0 or 1), a real or a text.
void bindValue(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value);
// Binds the row's values in key order to ?1, ?2, ...
void bindRow(SQLite::Statement &statement, const nlohmann::ordered_json &row);
// Inserts the row into `table`, one column per key, through the statement cache. The table and
// keys are the program's own names, never outside input.
void insertRow(DatabaseService &database, const char *table, const nlohmann::ordered_json &row);

} // namespace pellacorda
