#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace pellacorda {

class StatementSource;

// What the sales history's search looks into, for every stored sale, held compactly in memory in
// the history's order: the display number, the lower-cased id, operator, customer and app name
// (each distinct text once) and the payment methods. Built at the first search and brought up to
// date at each one by reading only the sales stored since.
class SaleSearchIndex
{
public:
    // Reads the sales stored since the last call (all of them the first time, or when the stored
    // sales were replaced).
    void catchUp(StatementSource &source);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    // The highest row id indexed; 0 when none.
    qint64 maxRowid() const { return m_maxRowid; }
    // The row ids, newest first, of the `newest` most recent sales that `search` finds.
    std::vector<qint64> find(const QString &search, qsizetype newest) const;

private:
    struct Entry
    {
        qint64 rowid = 0;
        qint64 number = 0;
        quint32 idStart = 0; // in m_ids; the id ends where the next one starts
        quint32 operatorText = 0;
        quint32 customerText = 0;
        quint32 appText = 0; // noText when the sale has no app
        quint32 methods = 0; // one bit per PaymentMethod
    };
    static constexpr quint32 noText = 0xffffffffu;

    void clear();
    // False, with the index half-made, when a sale read sorts before the newest one indexed.
    bool append(StatementSource &source, qint64 sinceRowid);
    quint32 textNumber(const QString &lowerText);
    bool matches(const Entry &entry,
                 qsizetype position,
                 const std::vector<char> &textHits,
                 quint32 methodHits,
                 const std::string &needle,
                 const std::optional<qint64> &number) const;

    std::vector<Entry> m_entries; // oldest first: created_date, then row id, ascending
    std::string m_ids;            // the lower-cased ids in UTF-8, back to back
    QStringList m_texts;
    QHash<QString, quint32> m_textNumbers;
    qint64 m_maxRowid = 0;
    std::string m_maxRowidSaleId;
    qint64 m_maxPaymentRowid = 0;
    std::string m_lastCreated; // of the newest entry
};

} // namespace pellacorda
