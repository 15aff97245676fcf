#include "core/storage/sqlite_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {

QVariantMap SqliteRow::read(const SQLite::Statement &query)
{
    QVariantMap row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
        const SQLite::Column column = query.getColumn(i);
        QVariant value;
        switch (column.getType()) {
        case SQLITE_INTEGER:
            value = QVariant::fromValue<qlonglong>(column.getInt64());
            break;
        case SQLITE_FLOAT:
            value = column.getDouble();
            break;
        case SQLITE_TEXT:
            value = QString::fromUtf8(column.getText(), column.getBytes());
            break;
        default:
            break;
        }
        row.insert(QString::fromUtf8(query.getColumnName(i)), value);
    }
    return row;
}

void SqliteRow::bind(SQLite::Statement &statement, int index, const QVariant &value)
{
    if (value.isNull()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
        statement.bind(index, value.toDouble());
        break;
    default:
        statement.bind(index, value.toString().toStdString());
        break;
    }
}

namespace SqliteRow {

namespace {

nlohmann::ordered_json jsonValueOf(const SQLite::Column &column)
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

} // namespace

void bind(SQLite::Statement &statement, int index, const nlohmann::ordered_json &value)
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

nlohmann::ordered_json readJson(SQLite::Statement &statement)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // Appended in place: a query names each column once, so no key needs looking up first.
    auto &columns = row.get_ref<nlohmann::ordered_json::object_t &>();
    const int count = statement.getColumnCount();
    columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        columns.emplace_back(statement.getColumnName(i), jsonValueOf(statement.getColumn(i)));
    return row;
}

void bindAll(SQLite::Statement &statement, const nlohmann::ordered_json &row)
{
    int index = 1;
    for (const auto &[column, value] : row.items())
        bind(statement, index++, value);
}

} // namespace SqliteRow
} // namespace pellacorda
