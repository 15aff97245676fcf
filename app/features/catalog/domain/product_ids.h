#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pellacorda {

// The ids of a list of products, in order. A search of the catalog answers with positions into
// its table of ids as the table stood, so listing 100,000 found products copies no id; copies of
// the list share it.
class ProductIds
{
public:
    ProductIds() = default;
    ProductIds(QStringList ids);
    ProductIds(QStringList table, std::vector<int> positions);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const QString &at(qsizetype index) const;
    // At most `length` ids from `start`.
    QStringList mid(qsizetype start, qsizetype length) const;
    QStringList toList() const;

    friend bool operator==(const ProductIds &a, const ProductIds &b);

private:
    QStringList m_table;
    std::shared_ptr<const std::vector<int>> m_positions; // none: the table is the list
};

} // namespace pellacorda
