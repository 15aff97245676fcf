#pragma once

#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace SQLite {
class Statement;
}

namespace pellacorda {

// Rows as the domain's `toMap`/`fromMap` exchange them with the stores.
namespace SqliteRow {

// The current row of a stepped query, keyed by column name: integers as qlonglong, reals as
// double, texts as QString, NULL as an invalid QVariant.
QVariantMap read(const SQLite::Statement &query);
// Binds a row value to the 1-based parameter `index`: null as NULL, integers and booleans as
// integers, reals as reals, anything else as its text.
void bind(SQLite::Statement &statement, int index, const QVariant &value);

// The same for the records whose rows are JSON maps (keys in column order): the current row with
// integers, reals, texts and nulls as stored; one value bound (a boolean as 0 or 1); a row's
// values bound to the parameters 1, 2, … in key order.
nlohmann::ordered_json readJson(SQLite::Statement &query);
void bind(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value);
void bindAll(SQLite::Statement &statement, const nlohmann::ordered_json &row);

} // namespace SqliteRow

} // namespace pellacorda
