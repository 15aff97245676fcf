#pragma once

#include "features/catalog/domain/catalog_repository.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pellacorda {

// What the search index keeps of one stored product, as its `product` row holds it.
struct ProductSearchRow
{
    qint64 rowId = 0; // SQLite's own row number, which orders products of the same name
    QString id;
    QString name;
    QString barcode;
    QString code;                   // empty when the row has none
    std::optional<QString> brand{}; // none when the row has none
    QString cfop;                   // empty when the row has none
    QString ncm;
    int activeFlag = 1; // the stored `is_active`: 1, 0, or -1 for anything else
};

// The catalog's searches held in memory: each product's folded name, barcode and code, its
// category and fiscal codes, and the orders the lists are read in, so a keystroke scans a few
// megabytes instead of the table and answers with ids in exactly the order the stored rows would
// sort in. It knows nothing of the database; its keeper feeds it every stored change.
class ProductSearchIndex
{
public:
    void clear();
    // Room for this many products, before a rebuild adds them.
    void reserve(qsizetype products);
    // Adds the product or replaces the one with the same id.
    void upsert(const ProductSearchRow &row);
    void remove(const QString &id);
    // The quantity sold of each product in completed sales; products left out sold nothing.
    void setSoldQuantities(const QHash<QString, double> &sold);

    qsizetype size() const { return m_slotOfId.size(); }

    // Active products of the filter by name in any letter case (ASCII only, as SQLite's NOCASE
    // compares), products of the same name in the order they were stored.
    QStringList byName(const CatalogFilter &filter);
    // The first `limit` of byName without filter.
    QStringList firstByName(int limit);
    // Active products of the filter, most sold first, then by name, then by id.
    QStringList bestSelling(const CatalogFilter &filter);
    // Active products matching the text: the folded barcode equal to the folded text first, then
    // folded names that start with it, then the rest, each by folded name and id.
    QStringList ranked(const QString &text);
    // The management list's products, by product code.
    QStringList management(const ManagementProductQuery &query);
    // Active products whose trimmed barcode, or trimmed code, is exactly the text.
    QStringList activeWithBarcode(const QString &barcode) const;
    QStringList activeWithCode(const QString &code) const;
    // Every category in use as SQL writes it (the brand without its outer spaces, or Geral), each
    // spelling once, in the order of the first product stored with it.
    const QStringList &categoriesInUse();

private:
    struct Entry
    {
        QString id;
        QString foldedBarcode;
        QByteArray
            nameKey; // the name's UTF-8 with its ASCII letters lowered: SQLite's NOCASE order
        qint64 rowId = 0;
        QString trimmedBarcode;
        QString trimmedCode;
        QString codeOrder;          // compares as the product codes do (see codeOrderOf)
        QString sqlCategory;        // the brand trimmed of spaces, or Geral
        QString managementCategory; // the brand trimmed and lower-cased, or geral
        QString cfop;
        QString ncm;
        double sold = 0;
        int activeFlag = 1;
        int previousOfBarcode = -1;
        int previousOfCode = -1;
        int previousOfFoldedBarcode = -1;
        bool isLive = false;
    };
    // Where a product's folded texts lie in the text that is scanned.
    struct Region
    {
        qsizetype start;
        qsizetype end;
        int slot; // -1 once the product changed: its texts are then elsewhere
    };
    // One order of the products, kept as sequence and brought up to date only when it is read.
    struct Order
    {
        std::vector<int> sequence;
        bool isComplete = false; // false: sort everything again
    };
    using Before = bool (ProductSearchIndex::*)(int, int) const;
    using Prefix = quint64 (ProductSearchIndex::*)(int) const;

    std::function<bool(const Entry &)> activeInCategory(const CatalogFilter &filter) const;
    bool byNameBefore(int a, int b) const;
    bool byFoldedNameBefore(int a, int b) const;
    bool byCodeBefore(int a, int b) const;
    void markChanged(int slot);
    quint64 namePrefix(int slot) const;
    quint64 foldedNamePrefix(int slot) const;
    quint64 codePrefix(int slot) const;
    void update(Order &order, Before before, Prefix prefix);
    void updateOrders();
    const std::vector<int> &bestSellingOrder();
    // Marks the sequence whose product matches the folded key (every live one for an empty key).
    std::vector<bool> matching(const QString &key);
    QStringList idsOf(const std::vector<int> &order,
                      const std::vector<bool> &matches,
                      const std::function<bool(const Entry &)> &keep) const;
    QString internedText(const QString &text);
    // Products that share a text: the hash gives the last one stored, each entry the one before.
    struct TextLookup
    {
        QHash<QString, int> lastSlot;
        int Entry::*previousSlot;
    };
    void link(TextLookup &lookup, const QString &text, int slot);
    void unlink(TextLookup &lookup, const QString &text, int slot);
    std::vector<int> slotsOf(const TextLookup &lookup, const QString &text) const;
    QStringList activeIdsOf(const TextLookup &lookup, const QString &text) const;

    void appendSearchText(int slot, const QString &foldedName, const QString &foldedCode);
    // The folded name, as the first of the product's texts in the scanned text.
    QByteArrayView foldedNameOf(int slot) const;
    void compactSearchText();

    std::vector<Entry> m_entries;
    // Every product's folded name, barcode and code in UTF-8, each followed by a zero byte, one
    // product after the other: a keystroke scans one block of memory, not a string per product.
    QByteArray m_searchText;
    std::vector<Region> m_regions;  // by start
    std::vector<size_t> m_regionOf; // each slot's region
    qsizetype m_deadText = 0;
    std::vector<int> m_freeSlots;
    QHash<QString, int> m_slotOfId;
    TextLookup m_slotsOfBarcode{{}, &Entry::previousOfBarcode};
    TextLookup m_slotsOfCode{{}, &Entry::previousOfCode};
    TextLookup m_slotsOfFoldedBarcode{{}, &Entry::previousOfFoldedBarcode};
    QHash<QString, QString> m_texts;   // categories and fiscal codes repeat: one copy of each
    QHash<QString, int> m_categoryUse; // products per category as SQL writes it
    QStringList m_categoriesInUse;
    bool m_categoriesAreCurrent = false;
    QHash<QString, double> m_sold;
    // Slots changed since the orders were last brought up to date.
    std::vector<int> m_changed;
    std::vector<bool> m_isChanged;
    Order m_byName;
    Order m_byFoldedName;
    Order m_byCode;
    std::vector<int> m_bestSelling;
    bool m_bestSellingIsCurrent = false;
};

} // namespace pellacorda
