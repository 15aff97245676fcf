/*
 * Carries rows between SQLite and Qt variants: read takes the whole current row, while bind sets
 * one parameter at a time, so the caller picks each index.
 */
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
            // As a qlonglong the value has type LongLong, which bind sends back as an integer.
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
        // A NULL column is inserted too, as an invalid QVariant, so its key is present.
        row.insert(QString::fromUtf8(query.getColumnName(i)), value);
    }
    return row;
}

void SqliteRow::bind(SQLite::Statement &statement, int index, const QVariant &value)
{
    // This comes before the switch: an invalid QVariant would reach the default branch and be
    // stored as an empty text.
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

} // namespace pellacorda
