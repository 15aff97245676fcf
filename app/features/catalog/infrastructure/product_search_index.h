#pragma once

#include "features/catalog/domain/catalog_repository.h"
#include "features/catalog/infrastructure/slot_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellacorda {

// What the search index keeps of one stored product, as its `product` row holds it. The texts
// are the row's UTF-8, read only while the row is added: most names and codes are plain ASCII and
// are folded straight from these bytes, and most products share their brand and fiscal codes,
// which are converted once per distinct value.
struct ProductSearchRow
{
    qint64 rowId = 0; // SQLite's own row number, which orders products of the same name
    QString id;
    QByteArrayView name;
    QByteArrayView barcode;
    QByteArrayView code;                   // empty when the row has none
    std::optional<QByteArrayView> brand{}; // none when the row has none
    QByteArrayView cfop;                   // empty when the row has none
    QByteArrayView ncm;
    int activeFlag = 1; // the stored `is_active`: 1, 0, or -1 for anything else
};

// The catalog's searches held in memory: each product's folded name, barcode and code, its
// category and fiscal codes, and the orders the lists are read in, so a keystroke scans a few
// megabytes instead of the table and answers with ids in exactly the order the stored rows would
// sort in. It knows nothing of the database; its keeper feeds it every stored change.
class ProductSearchIndex
{
public:
    // Empties the index, with room for this many products, for the stored products to be added
    // with upsert in their stored order; they are found once finishRebuild is called.
    void startRebuild(qsizetype products);
    void finishRebuild();
    // Adds the product or replaces the one with the same id.
    void upsert(const ProductSearchRow &row);
    void remove(const QString &id);
    // The quantity sold of each product in completed sales; products left out sold nothing.
    void setSoldQuantities(const QHash<QString, double> &sold);
    // Adds a line sold to the product's quantity, as SQL's sum adds it.
    void addSoldQuantity(const QString &id, double quantity);

    qsizetype size() const { return m_slotOfId.size(); }

    // Active products of the filter by name in any letter case (ASCII only, as SQLite's NOCASE
    // compares), products of the same name in the order they were stored.
    ProductIds byName(const CatalogFilter &filter);
    // The first `limit` of byName without filter.
    ProductIds firstByName(int limit);
    // Active products of the filter, most sold first, then by name, then by id.
    ProductIds bestSelling(const CatalogFilter &filter);
    // Active products matching the text: the folded barcode equal to the folded text first, then
    // folded names that start with it, then the rest, each by folded name and id.
    ProductIds ranked(const QString &text);
    // The management list's products, by product code.
    ProductIds management(const ManagementProductQuery &query);
    // Active products whose trimmed barcode, or trimmed code, is exactly the text.
    QStringList activeWithBarcode(const QString &barcode) const;
    QStringList activeWithCode(const QString &code) const;
    // The barcodes that two or more products share, active or not, as SQL's TRIM leaves them
    // (spaces only), each once, in SQL's text order. None when a barcode ends in other white
    // space or is not plain ASCII: there SQL and this index may trim or compare apart.
    std::optional<QStringList> sharedBarcodes() const;
    // Every category in use as SQL writes it (the brand without its outer spaces, or Geral), each
    // spelling once, in the order of the first product stored with it.
    const QStringList &categoriesInUse();

private:
    // What the lists read of a product only when they sort or rank it.
    struct Entry
    {
        // Where the name's UTF-8 with its ASCII letters lowered (SQLite's NOCASE order) lies
        // among the name keys.
        qsizetype nameKeyStart = 0;
        qsizetype nameKeyLength = 0;
        QString foldedBarcode;
        QString trimmedBarcode;
        QString trimmedCode;
        qint64 rowId = 0;
        double sold = 0;
        int previousOfBarcode = -1;
        int previousOfCode = -1;
        int previousOfFoldedBarcode = -1;
        bool isLive = false;
        bool barcodeTrimsAsSqlDoes = true;
        bool hasOtherFoldedBarcode = false; // the folded barcode differs from the trimmed one
    };
    // Products that share a brand and fiscal codes, as stored.
    struct GroupKey
    {
        QByteArray brand;
        QByteArray cfop;
        QByteArray ncm;
        bool hasBrand = false;
        friend bool operator==(const GroupKey &, const GroupKey &) = default;
    };
    friend size_t qHash(const GroupKey &key, size_t seed);
    struct Group
    {
        QString sqlCategory;        // the brand trimmed of spaces, or Geral
        QByteArray sqlCategoryUtf8; // the same, as SQL compares it
        QString managementCategory; // the brand trimmed and lower-cased, or geral
        QString cfop;
        QString ncm;
    };
    // Where a product's folded texts lie in the text that is scanned.
    struct Region
    {
        qsizetype start;
        qsizetype nameEnd; // the folded name comes first
        qsizetype end;
        int slot; // -1 once the product changed: its texts are then elsewhere
    };
    // One order of the products, kept as sequence and brought up to date only when it is read.
    struct Order
    {
        std::vector<int> sequence;
        bool isComplete = false; // false: sort everything again
        // Products changed since the sequence was brought up to date.
        std::vector<int> changed;
        std::vector<bool> isChanged;
    };
    enum class OrderKind { name, foldedName, code };

    int groupOf(const ProductSearchRow &row);
    // Takes the product in the slot out of every list but the ids and frees the slot.
    void release(int slot);
    std::vector<bool> groupsInCategory(const std::optional<QString> &category) const;
    bool byNameBefore(int a, int b) const;
    bool byFoldedNameBefore(int a, int b) const;
    bool byCodeBefore(int a, int b) const;
    bool before(OrderKind kind, int a, int b) const;
    void sortSlots(OrderKind kind, std::vector<int> &ordered) const;
    void markChanged(int slot);
    Order &orderOf(OrderKind kind);
    // The order, brought up to date.
    const std::vector<int> &sequenceOf(OrderKind kind);
    const std::vector<int> &bestSellingOrder();
    // Marks the slots whose product matches the folded key (every live one for an empty key).
    std::vector<bool> matching(const QString &key);
    // The products of the order that match, carry the active flag and belong to a kept group.
    ProductIds idsOf(const std::vector<int> &order,
                     const std::vector<bool> &matches,
                     int activeFlag,
                     const std::vector<bool> &keptGroups) const;
    // Products that share a text: the table gives the last one stored, each entry the one before.
    struct TextLookup
    {
        SlotTable lastSlot;
        QString Entry::*text;
        int Entry::*previousSlot;
    };
    void link(TextLookup &lookup, int slot, quint32 hash);
    void unlink(TextLookup &lookup, int slot);
    std::vector<int> slotsOf(const TextLookup &lookup, const QString &text) const;
    QStringList activeIdsOf(const TextLookup &lookup, const QString &text) const;
    // Slots whose folded barcode is the text.
    std::vector<int> slotsOfFoldedBarcode(const QString &text) const;
    int slotOfId(const QString &id) const;
    // The hashes of a product's id, barcode and code in their lookups.
    struct LookupHashes
    {
        quint32 id = 0;
        quint32 barcode = 0;
        quint32 code = 0;
    };
    LookupHashes lookupHashesOf(int slot) const;
    // Enters the product in the lookups; the product stored before under its id goes.
    void addToLookups(int slot, const LookupHashes &hashes);

    void appendSearchText(int slot, const ProductSearchRow &row);
    QByteArrayView foldedNameOf(int slot) const;
    void compactSearchText();
    QByteArrayView nameKeyOf(int slot) const;
    void compactNameKeys();

    // By slot. The ids are shared with the lists answered, which keep them as they were.
    QStringList m_ids;
    std::vector<qint8> m_activeFlags; // as ProductSearchRow, and -2 for a free slot
    std::vector<int> m_groupOfSlot;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_regionOf;
    // Every product's folded name, barcode and code in UTF-8, each followed by a zero byte, one
    // product after the other: a keystroke scans one block of memory, not a string per product.
    QByteArray m_searchText;
    std::vector<Region> m_regions; // by start
    // Every product's name key, one after the other: entering a product allocates nothing.
    QByteArray m_nameKeys;
    qsizetype m_deadNameKeys = 0;
    qsizetype m_deadText = 0;
    std::vector<int> m_freeSlots;
    qsizetype m_barcodesTrimmedOtherwise = 0; // live products whose barcode trims apart from SQL
    SlotTable m_slotOfId;
    TextLookup m_slotsOfBarcode{{}, &Entry::trimmedBarcode, &Entry::previousOfBarcode};
    TextLookup m_slotsOfCode{{}, &Entry::trimmedCode, &Entry::previousOfCode};
    // Only the folded barcodes that differ from the barcode: the others are found as barcodes.
    TextLookup m_slotsOfFoldedBarcode{{}, &Entry::foldedBarcode, &Entry::previousOfFoldedBarcode};
    QHash<GroupKey, int> m_groupIndex;
    std::vector<Group> m_groups;
    QStringList m_categoriesInUse;
    bool m_categoriesAreCurrent = false;
    QHash<QString, double> m_sold;
    Order m_byName;
    Order m_byFoldedName;
    Order m_byCode;
    std::vector<int> m_bestSelling;
    bool m_bestSellingIsCurrent = false;
    bool m_isRebuilding = false; // products added are entered in the lookups at its end
};

} // namespace pellacorda
