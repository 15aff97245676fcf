#include "features/catalog/infrastructure/product_search_index.h"

#include "features/catalog/domain/product_value_rules.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace pellacorda {
namespace {

const QChar separator(u'\0');

// SQLite's NOCASE collation: bytes compared with only the ASCII letters folded, a shorter text
// first when one begins the other.
int compareNoCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const auto lower = [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : int(byte);
        };
        if (const int difference = lower(a.at(i)) - lower(b.at(i)))
            return difference;
    }
    return int(a.size() - b.size());
}

// SQLite's plain text order, which is the order of the texts' UTF-8 bytes.
bool sqlTextBefore(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

// SQL's TRIM: spaces only.
QString withoutOuterSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

} // namespace

void ProductSearchIndex::clear()
{
    *this = ProductSearchIndex();
}

QString ProductSearchIndex::internedText(const QString &text)
{
    auto found = m_texts.constFind(text);
    if (found == m_texts.constEnd())
        found = m_texts.insert(text, text);
    return *found;
}

void ProductSearchIndex::upsert(const ProductSearchRow &row)
{
    int slot = m_slotOfId.value(row.id, -1);
    if (slot >= 0) {
        remove(row.id);
    }
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = int(m_entries.size());
        m_entries.emplace_back();
        m_isChanged.push_back(false);
    }
    Entry &entry = m_entries[size_t(slot)];
    const QString foldedName = normalizeProductSearch(row.name);
    const QString foldedBarcode = normalizeProductSearch(row.barcode);
    entry.id = row.id;
    entry.haystack =
        foldedName + separator + foldedBarcode + separator + normalizeProductSearch(row.code);
    entry.haystack.squeeze();
    entry.nameLength = foldedName.size();
    entry.barcodeLength = foldedBarcode.size();
    entry.nameUtf8 = row.name.toUtf8();
    entry.rowId = row.rowId;
    entry.trimmedBarcode = row.barcode.trimmed();
    entry.trimmedCode = row.code.trimmed();
    entry.codeKey = productCodeKey(row.code);
    const QString brand = row.brand.value_or(QString());
    const QString sqlBrand = withoutOuterSpaces(brand);
    entry.sqlCategory = internedText(sqlBrand.isEmpty() ? QStringLiteral("Geral") : sqlBrand);
    // As a built product reads it: no brand is Geral, then trimmed and in lower case.
    const QString ownCategory = (row.brand ? brand : QStringLiteral("Geral")).trimmed().toLower();
    entry.managementCategory =
        internedText(ownCategory.isEmpty() ? QStringLiteral("geral") : ownCategory);
    entry.cfop = internedText(row.cfop);
    entry.ncm = internedText(row.ncm);
    entry.sold = m_sold.value(row.id);
    entry.activeFlag = row.activeFlag;
    entry.isLive = true;

    m_slotOfId.insert(entry.id, slot);
    m_slotsOfBarcode.insert(entry.trimmedBarcode, slot);
    m_slotsOfCode.insert(entry.trimmedCode, slot);
    m_slotsOfFoldedBarcode.insert(foldedBarcode, slot);
    ++m_categoryUse[entry.sqlCategory];
    markChanged(slot);
}

void ProductSearchIndex::remove(const QString &id)
{
    const int slot = m_slotOfId.value(id, -1);
    if (slot < 0)
        return;
    Entry &entry = m_entries[size_t(slot)];
    m_slotOfId.remove(id);
    m_slotsOfBarcode.remove(entry.trimmedBarcode, slot);
    m_slotsOfCode.remove(entry.trimmedCode, slot);
    m_slotsOfFoldedBarcode.remove(entry.foldedBarcode().toString(), slot);
    if (--m_categoryUse[entry.sqlCategory] == 0)
        m_categoryUse.remove(entry.sqlCategory);
    entry = Entry();
    m_freeSlots.push_back(slot);
    markChanged(slot);
}

void ProductSearchIndex::markChanged(int slot)
{
    if (!m_isChanged[size_t(slot)]) {
        m_isChanged[size_t(slot)] = true;
        m_changed.push_back(slot);
    }
    m_bestSellingIsCurrent = false;
    m_categoriesAreCurrent = false;
}

void ProductSearchIndex::setSoldQuantities(const QHash<QString, double> &sold)
{
    m_sold = sold;
    for (Entry &entry : m_entries) {
        if (entry.isLive)
            entry.sold = m_sold.value(entry.id);
    }
    m_bestSellingIsCurrent = false;
}

bool ProductSearchIndex::byNameBefore(int a, int b) const
{
    const Entry &first = m_entries[size_t(a)];
    const Entry &second = m_entries[size_t(b)];
    if (const int byName = compareNoCase(first.nameUtf8, second.nameUtf8))
        return byName < 0;
    return first.rowId < second.rowId;
}

bool ProductSearchIndex::byFoldedNameBefore(int a, int b) const
{
    const Entry &first = m_entries[size_t(a)];
    const Entry &second = m_entries[size_t(b)];
    if (const int byName = first.foldedName().compare(second.foldedName()))
        return byName < 0;
    return first.id < second.id;
}

bool ProductSearchIndex::byCodeBefore(int a, int b) const
{
    const Entry &first = m_entries[size_t(a)];
    const Entry &second = m_entries[size_t(b)];
    return compareProductCodeKeys(first.codeKey, first.id, second.codeKey, second.id) < 0;
}

void ProductSearchIndex::update(Order &order, Before before)
{
    const auto sorted = [this, before](std::vector<int> &sequence) {
        std::sort(sequence.begin(), sequence.end(),
                  [this, before](int a, int b) { return (this->*before)(a, b); });
    };
    if (!order.isComplete) {
        order.sequence.clear();
        order.sequence.reserve(size_t(size()));
        for (int slot = 0; slot < int(m_entries.size()); ++slot) {
            if (m_entries[size_t(slot)].isLive)
                order.sequence.push_back(slot);
        }
        sorted(order.sequence);
        order.isComplete = true;
        return;
    }
    // The unchanged products keep their order; the changed ones are sorted on their own and
    // merged in, so an edit costs one pass instead of a sort.
    std::vector<int> added;
    for (int slot : m_changed) {
        if (m_entries[size_t(slot)].isLive)
            added.push_back(slot);
    }
    sorted(added);
    std::vector<int> kept;
    kept.reserve(order.sequence.size() + added.size());
    for (int slot : order.sequence) {
        if (!m_isChanged[size_t(slot)])
            kept.push_back(slot);
    }
    std::vector<int> merged(kept.size() + added.size());
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), merged.begin(),
               [this, before](int a, int b) { return (this->*before)(a, b); });
    order.sequence = std::move(merged);
}

void ProductSearchIndex::updateOrders()
{
    if (m_changed.empty() && m_byName.isComplete)
        return;
    update(m_byName, &ProductSearchIndex::byNameBefore);
    update(m_byFoldedName, &ProductSearchIndex::byFoldedNameBefore);
    update(m_byCode, &ProductSearchIndex::byCodeBefore);
    for (int slot : m_changed)
        m_isChanged[size_t(slot)] = false;
    m_changed.clear();
}

const std::vector<int> &ProductSearchIndex::bestSellingOrder()
{
    updateOrders();
    if (m_bestSellingIsCurrent)
        return m_bestSelling;
    // Most products sold nothing and keep the name order; only the ids of the same name and the
    // products that sold need sorting.
    const auto idBefore = [this](int a, int b) {
        return sqlTextBefore(m_entries[size_t(a)].id, m_entries[size_t(b)].id);
    };
    const auto soldBefore = [this, &idBefore](int a, int b) {
        const Entry &first = m_entries[size_t(a)];
        const Entry &second = m_entries[size_t(b)];
        if (first.sold != second.sold)
            return first.sold > second.sold;
        if (const int byName = compareNoCase(first.nameUtf8, second.nameUtf8))
            return byName < 0;
        return idBefore(a, b);
    };
    std::vector<int> sold;
    std::vector<int> unsold;
    std::vector<int> returned;
    unsold.reserve(m_byName.sequence.size());
    for (int slot : m_byName.sequence) {
        const double quantity = m_entries[size_t(slot)].sold;
        (quantity > 0 ? sold : quantity < 0 ? returned : unsold).push_back(slot);
    }
    for (auto run = unsold.begin(); run != unsold.end();) {
        const QByteArray &name = m_entries[size_t(*run)].nameUtf8;
        const auto end = std::find_if(run, unsold.end(), [&](int slot) {
            return compareNoCase(m_entries[size_t(slot)].nameUtf8, name) != 0;
        });
        if (end - run > 1)
            std::sort(run, end, idBefore);
        run = end;
    }
    std::sort(sold.begin(), sold.end(), soldBefore);
    std::sort(returned.begin(), returned.end(), soldBefore);
    m_bestSelling = std::move(sold);
    m_bestSelling.insert(m_bestSelling.end(), unsold.begin(), unsold.end());
    m_bestSelling.insert(m_bestSelling.end(), returned.begin(), returned.end());
    m_bestSellingIsCurrent = true;
    return m_bestSelling;
}

std::vector<bool> ProductSearchIndex::matching(const QString &key) const
{
    std::vector<bool> matches(m_entries.size(), false);
    if (key.isEmpty()) {
        for (size_t slot = 0; slot < m_entries.size(); ++slot)
            matches[slot] = m_entries[slot].isLive;
        return matches;
    }
    // A key that holds the separator could match across two texts: compared text by text.
    const bool holdsSeparator = key.contains(separator);
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        const Entry &entry = m_entries[slot];
        if (!entry.isLive)
            continue;
        if (!holdsSeparator) {
            matches[slot] = QStringView(entry.haystack).contains(key);
            continue;
        }
        const QStringView barcode = entry.foldedBarcode();
        const QStringView code =
            QStringView(entry.haystack).mid(entry.nameLength + entry.barcodeLength + 2);
        matches[slot] =
            entry.foldedName().contains(key) || barcode.contains(key) || code.contains(key);
    }
    return matches;
}

QStringList ProductSearchIndex::idsOf(const std::vector<int> &order,
                                      const std::vector<bool> &matches,
                                      const std::function<bool(const Entry &)> &keep) const
{
    QStringList ids;
    for (int slot : order) {
        const Entry &entry = m_entries[size_t(slot)];
        if (matches[size_t(slot)] && keep(entry))
            ids.append(entry.id);
    }
    return ids;
}

std::function<bool(const ProductSearchIndex::Entry &)>
ProductSearchIndex::activeInCategory(const CatalogFilter &filter) const
{
    if (!filter.category)
        return [](const Entry &entry) { return entry.activeFlag == 1; };
    // Categories are kept once each: the few stored spellings that SQL finds equal to the wanted
    // one in any ASCII letter case are told apart by their data.
    const QByteArray wanted = filter.category->toUtf8();
    std::vector<const QChar *> spellings;
    for (auto use = m_categoryUse.constBegin(); use != m_categoryUse.constEnd(); ++use) {
        if (compareNoCase(use.key().toUtf8(), wanted) == 0)
            spellings.push_back(m_texts.value(use.key()).constData());
    }
    return [spellings](const Entry &entry) {
        return entry.activeFlag == 1 && std::find(spellings.begin(), spellings.end(),
                                                  entry.sqlCategory.constData()) != spellings.end();
    };
}

QStringList ProductSearchIndex::byName(const CatalogFilter &filter)
{
    updateOrders();
    return idsOf(m_byName.sequence, matching(normalizeProductSearch(filter.query)),
                 activeInCategory(filter));
}

QStringList ProductSearchIndex::firstByName(int limit)
{
    updateOrders();
    QStringList ids;
    for (int slot : m_byName.sequence) {
        if (ids.size() >= limit)
            break;
        if (m_entries[size_t(slot)].activeFlag == 1)
            ids.append(m_entries[size_t(slot)].id);
    }
    return ids;
}

QStringList ProductSearchIndex::bestSelling(const CatalogFilter &filter)
{
    const std::vector<int> &order = bestSellingOrder();
    return idsOf(order, matching(normalizeProductSearch(filter.query)), activeInCategory(filter));
}

QStringList ProductSearchIndex::ranked(const QString &text)
{
    updateOrders();
    const QString key = normalizeProductSearch(text);
    const std::vector<bool> matches = matching(key);
    std::vector<int> exact;
    for (auto found = m_slotsOfFoldedBarcode.constFind(key);
         found != m_slotsOfFoldedBarcode.constEnd() && found.key() == key; ++found) {
        if (matches[size_t(*found)] && m_entries[size_t(*found)].activeFlag == 1)
            exact.push_back(*found);
    }
    std::sort(exact.begin(), exact.end(),
              [this](int a, int b) { return byFoldedNameBefore(a, b); });
    QStringList ids;
    for (int slot : exact)
        ids.append(m_entries[size_t(slot)].id);
    QStringList others;
    for (int slot : m_byFoldedName.sequence) {
        const Entry &entry = m_entries[size_t(slot)];
        if (!matches[size_t(slot)] || entry.activeFlag != 1 || entry.foldedBarcode() == key)
            continue;
        (entry.foldedName().startsWith(key) ? ids : others).append(entry.id);
    }
    ids.append(others);
    return ids;
}

QStringList ProductSearchIndex::management(const ManagementProductQuery &query)
{
    updateOrders();
    const int activeFlag = query.isActive ? 1 : 0;
    const QString cfop = query.cfopPrefix.trimmed();
    const QString ncm = query.ncmPrefix.trimmed();
    const QString category = query.category.value_or(QString()).trimmed().toLower();
    return idsOf(m_byCode.sequence, matching(normalizeProductSearch(query.searchText)),
                 [&](const Entry &entry) {
                     return entry.activeFlag == activeFlag &&
                            (cfop.isEmpty() || entry.cfop.startsWith(cfop)) &&
                            (ncm.isEmpty() || entry.ncm.startsWith(ncm)) &&
                            (category.isEmpty() || entry.managementCategory == category);
                 });
}

QStringList ProductSearchIndex::activeIdsOf(const QMultiHash<QString, int> &slotsOfText,
                                            const QString &text) const
{
    QStringList ids;
    for (auto found = slotsOfText.constFind(text);
         found != slotsOfText.constEnd() && found.key() == text; ++found) {
        if (m_entries[size_t(*found)].activeFlag == 1)
            ids.append(m_entries[size_t(*found)].id);
    }
    return ids;
}

QStringList ProductSearchIndex::activeWithBarcode(const QString &barcode) const
{
    return activeIdsOf(m_slotsOfBarcode, barcode);
}

QStringList ProductSearchIndex::activeWithCode(const QString &code) const
{
    return activeIdsOf(m_slotsOfCode, code);
}

const QStringList &ProductSearchIndex::categoriesInUse()
{
    if (m_categoriesAreCurrent)
        return m_categoriesInUse;
    QHash<const QChar *, std::pair<qint64, QString>> firstUse;
    for (const Entry &entry : m_entries) {
        if (!entry.isLive)
            continue;
        auto found = firstUse.find(entry.sqlCategory.constData());
        if (found == firstUse.end())
            firstUse.insert(entry.sqlCategory.constData(), {entry.rowId, entry.sqlCategory});
        else if (entry.rowId < found->first)
            found->first = entry.rowId;
    }
    std::vector<std::pair<qint64, QString>> ordered(firstUse.begin(), firstUse.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    m_categoriesInUse.clear();
    for (const auto &[rowId, category] : ordered)
        m_categoriesInUse.append(category);
    m_categoriesAreCurrent = true;
    return m_categoriesInUse;
}

} // namespace pellacorda
