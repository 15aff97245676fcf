#pragma once

#include <nlohmann/json.hpp>

namespace SQLite {
class Statement;
} // namespace SQLite

namespace pellacorda {

// Rows as the JSON maps the domain's `toMap`/`fromMap` exchange (keys in column order).
namespace SqlRow {

// The statement's current row, keyed by column name: integers, reals, texts and nulls as stored.
nlohmann::ordered_json current(SQLite::Statement &statement);
// Binds the row's values to the parameters 1, 2, … in key order: null, integer (a boolean as 0
// or 1), real or text.
void bindAll(SQLite::Statement &statement, const nlohmann::ordered_json &row);

} // namespace SqlRow
} // namespace pellacorda
