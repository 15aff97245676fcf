/*
 * Reads a list of ids either straight from a table or through shared positions into it. size and
 * at hide which form is in use, and the slicing and comparing rest on those two.
 */
#include "features/catalog/domain/product_ids.h"

namespace pellacorda {

ProductIds::ProductIds(QStringList ids) : m_table(std::move(ids)) {}

// An empty vector still makes a pointer, so it means an empty list and not the whole table.
ProductIds::ProductIds(QStringList table, std::vector<int> positions)
    : m_table(std::move(table))
    , m_positions(std::make_shared<const std::vector<int>>(std::move(positions)))
{
}

qsizetype ProductIds::size() const
{
    return m_positions ? qsizetype(m_positions->size()) : m_table.size();
}

const QString &ProductIds::at(qsizetype index) const
{
    return m_positions ? m_table.at((*m_positions)[size_t(index)]) : m_table.at(index);
}

QStringList ProductIds::mid(qsizetype start, qsizetype length) const
{
    if (!m_positions)
        return m_table.mid(start, length);
    QStringList ids;
    // With 5 ids, mid(3, 10) stops at 5 and gives two.
    const qsizetype end = qMin(size(), start + length);
    ids.reserve(qMax<qsizetype>(0, end - start));
    for (qsizetype index = start; index < end; ++index)
        ids.append(at(index));
    return ids;
}

QStringList ProductIds::toList() const
{
    return mid(0, size());
}

bool operator==(const ProductIds &a, const ProductIds &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype index = 0; index < a.size(); ++index) {
        if (a.at(index) != b.at(index))
            return false;
    }
    return true;
}

} // namespace pellacorda
