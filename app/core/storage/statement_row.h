#pragma once

#include "core/utils/stored_row.h"

#include <array>
#include <string>
#include <vector>

namespace SQLite {
class Statement;
} // namespace SQLite

namespace pellacorda {

// The current row of a statement read by column name, as its map (`rowOf`) would be read: a blob
// reads as a text, a name the statement repeats as its first column. One object serves every row
// the statement steps through; the records read the same few names on each row, so each name is
// looked up once and then found by its address.
class StatementRow : public StoredRow
{
public:
    explicit StatementRow(SQLite::Statement &statement);

    bool isRecord() const override { return true; }
    std::optional<StoredValue> valueOf(const char *column) const override;

private:
    int indexOf(const char *column) const;

    struct Remembered
    {
        const char *column = nullptr;
        int index = -1;
    };

    SQLite::Statement &m_statement;
    std::vector<std::string> m_names;
    mutable std::array<Remembered, 256> m_remembered{};
};

} // namespace pellacorda
