#pragma once

#include <QVariant>
#include <QVariantMap>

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

} // namespace SqliteRow

} // namespace pellacorda
