#include "features/catalog/infrastructure/product_search_index.h"

#include "features/catalog/domain/product_value_rules.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>

namespace pellacorda {
namespace {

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

QByteArray asciiLowered(QByteArray bytes)
{
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return bytes;
}

// A text whose plain order is the order of product codes: codes before no code, all-digit codes
// before the others and by their number (leading zeros do not count), then the codes as texts.
QString codeOrderOf(const QString &code)
{
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return QString(QChar(3));
    if (!isDigitCode(key, 1, key.size()))
        return QString(QChar(2)) + key;
    qsizetype start = 0;
    while (start < key.size() - 1 && key.at(start) == u'0')
        ++start;
    const QStringView number = QStringView(key).mid(start);
    QString order(1, QChar(1));
    order += QChar(char16_t(qMin<qsizetype>(number.size(), 0xFFFF)));
    order += number;
    order += QChar(0);
    order += key;
    return order;
}

// A UTF-8 byte ranked as the UTF-16 text it belongs to would be: characters from U+E000 (lead
// bytes EE and EF) come after those beyond U+FFFF (F0 to F4), which UTF-16 writes as surrogates.
// Where two texts first differ, both bytes are lead bytes or both continue the same character.
unsigned inUtf16Order(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value == 0xEE || value == 0xEF ? value + 7u : value;
}

// The order of two UTF-8 texts as the UTF-16 texts they encode, as QString compares them.
int compareInUtf16Order(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a.at(i) != b.at(i))
            return int(inUtf16Order(a.at(i))) - int(inUtf16Order(b.at(i)));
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

void ProductSearchIndex::reserve(qsizetype products)
{
    m_entries.reserve(size_t(products));
    m_isChanged.reserve(size_t(products));
    m_changed.reserve(size_t(products));
    m_regions.reserve(size_t(products));
    m_regionOf.reserve(size_t(products));
    m_slotOfId.reserve(products);
    for (TextLookup *lookup : {&m_slotsOfBarcode, &m_slotsOfCode, &m_slotsOfFoldedBarcode})
        lookup->lastSlot.reserve(products);
    m_searchText.reserve(products * 64);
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
    entry.id = row.id;
    entry.foldedBarcode = normalizeProductSearch(row.barcode);
    entry.nameKey = asciiLowered(row.name.toUtf8());
    entry.rowId = row.rowId;
    entry.trimmedBarcode = row.barcode.trimmed();
    if (entry.foldedBarcode == entry.trimmedBarcode)
        entry.foldedBarcode = entry.trimmedBarcode; // one copy of a barcode of digits
    entry.trimmedCode = row.code.trimmed();
    entry.codeOrder = codeOrderOf(row.code);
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
    link(m_slotsOfBarcode, entry.trimmedBarcode, slot);
    link(m_slotsOfCode, entry.trimmedCode, slot);
    link(m_slotsOfFoldedBarcode, entry.foldedBarcode, slot);
    ++m_categoryUse[entry.sqlCategory];
    appendSearchText(slot, normalizeProductSearch(row.name), normalizeProductSearch(row.code));
    markChanged(slot);
}

void ProductSearchIndex::appendSearchText(int slot,
                                          const QString &foldedName,
                                          const QString &foldedCode)
{
    const Entry &entry = m_entries[size_t(slot)];
    const qsizetype start = m_searchText.size();
    for (const QString *text : {&foldedName, &entry.foldedBarcode, &foldedCode}) {
        m_searchText += text->toUtf8();
        m_searchText += '\0';
    }
    if (m_regionOf.size() <= size_t(slot))
        m_regionOf.resize(size_t(slot) + 1);
    m_regionOf[size_t(slot)] = m_regions.size();
    m_regions.push_back({start, m_searchText.size(), slot});
}

// Texts of changed products are appended; once half the text is outdated, it is written afresh.
void ProductSearchIndex::compactSearchText()
{
    if (m_deadText * 2 <= m_searchText.size())
        return;
    QByteArray text;
    text.reserve(m_searchText.size() - m_deadText);
    std::vector<Region> regions;
    regions.reserve(size_t(size()));
    for (const Region &region : m_regions) {
        if (region.slot < 0)
            continue;
        const qsizetype start = text.size();
        text += QByteArrayView(m_searchText).sliced(region.start, region.end - region.start);
        m_regionOf[size_t(region.slot)] = regions.size();
        regions.push_back({start, text.size(), region.slot});
    }
    m_searchText = std::move(text);
    m_regions = std::move(regions);
    m_deadText = 0;
}

void ProductSearchIndex::remove(const QString &id)
{
    const int slot = m_slotOfId.value(id, -1);
    if (slot < 0)
        return;
    Entry &entry = m_entries[size_t(slot)];
    m_slotOfId.remove(id);
    unlink(m_slotsOfBarcode, entry.trimmedBarcode, slot);
    unlink(m_slotsOfCode, entry.trimmedCode, slot);
    unlink(m_slotsOfFoldedBarcode, entry.foldedBarcode, slot);
    Region &region = m_regions[m_regionOf[size_t(slot)]];
    region.slot = -1;
    m_deadText += region.end - region.start;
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
    if (const int byName = first.nameKey.compare(second.nameKey))
        return byName < 0;
    return first.rowId < second.rowId;
}

QByteArrayView ProductSearchIndex::foldedNameOf(int slot) const
{
    const Region &region = m_regions[m_regionOf[size_t(slot)]];
    const char *start = m_searchText.constData() + region.start;
    return QByteArrayView(
        start, static_cast<const char *>(std::memchr(start, 0, size_t(region.end - region.start))));
}

bool ProductSearchIndex::byFoldedNameBefore(int a, int b) const
{
    if (const int byName = compareInUtf16Order(foldedNameOf(a), foldedNameOf(b)))
        return byName < 0;
    return m_entries[size_t(a)].id < m_entries[size_t(b)].id;
}

bool ProductSearchIndex::byCodeBefore(int a, int b) const
{
    const Entry &first = m_entries[size_t(a)];
    const Entry &second = m_entries[size_t(b)];
    if (const int byCode = first.codeOrder.compare(second.codeOrder))
        return byCode < 0;
    return first.id < second.id;
}

namespace {

// The first bytes or UTF-16 units of a sort key as one number in the same order (shorter keys
// padded with zeros), so most comparisons of a sort never leave the array being sorted.
quint64 prefixOf(const QByteArray &key)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key.at(i)) : 0u);
    return prefix;
}

quint64 prefixOf(const QString &key)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = prefix << 16 | (i < key.size() ? key.at(i).unicode() : 0u);
    return prefix;
}

} // namespace

quint64 ProductSearchIndex::namePrefix(int slot) const
{
    return prefixOf(m_entries[size_t(slot)].nameKey);
}

quint64 ProductSearchIndex::foldedNamePrefix(int slot) const
{
    quint64 prefix = 0;
    const QByteArrayView name = foldedNameOf(slot);
    for (qsizetype i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < name.size() ? inUtf16Order(name.at(i)) : 0u);
    return prefix;
}

quint64 ProductSearchIndex::codePrefix(int slot) const
{
    return prefixOf(m_entries[size_t(slot)].codeOrder);
}

void ProductSearchIndex::update(Order &order, Before before, Prefix prefix)
{
    const auto sorted = [this, before, prefix](std::vector<int> &sequence) {
        std::vector<std::pair<quint64, int>> keyed;
        keyed.reserve(sequence.size());
        for (int slot : sequence)
            keyed.emplace_back((this->*prefix)(slot), slot);
        std::sort(keyed.begin(), keyed.end(), [this, before](const auto &a, const auto &b) {
            return a.first != b.first ? a.first < b.first : (this->*before)(a.second, b.second);
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            sequence[i] = keyed[i].second;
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
    update(m_byName, &ProductSearchIndex::byNameBefore, &ProductSearchIndex::namePrefix);
    update(m_byFoldedName, &ProductSearchIndex::byFoldedNameBefore,
           &ProductSearchIndex::foldedNamePrefix);
    update(m_byCode, &ProductSearchIndex::byCodeBefore, &ProductSearchIndex::codePrefix);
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
        if (const int byName = first.nameKey.compare(second.nameKey))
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
        const QByteArray &name = m_entries[size_t(*run)].nameKey;
        const auto end = std::find_if(
            run, unsold.end(), [&](int slot) { return m_entries[size_t(slot)].nameKey != name; });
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

std::vector<bool> ProductSearchIndex::matching(const QString &key)
{
    std::vector<bool> matches(m_entries.size(), false);
    if (key.isEmpty()) {
        for (size_t slot = 0; slot < m_entries.size(); ++slot)
            matches[slot] = m_entries[slot].isLive;
        return matches;
    }
    compactSearchText();
    const QByteArray wanted = key.toUtf8();
    // A key that holds the separator could match across two texts: each text is then compared on
    // its own.
    if (wanted.contains('\0')) {
        for (const Region &region : m_regions) {
            if (region.slot < 0)
                continue;
            const QByteArrayView product =
                QByteArrayView(m_searchText).sliced(region.start, region.end - region.start - 1);
            for (const QByteArray &field : product.toByteArray().split('\0')) {
                if (field.contains(wanted))
                    matches[size_t(region.slot)] = true;
            }
        }
        return matches;
    }
    // The texts are UTF-8, where a key's bytes can only match at a character's start: glibc's
    // memmem finds them far faster than a scan character by character.
    const char *bytes = m_searchText.constData();
    const size_t byteCount = size_t(m_searchText.size());
    auto region = m_regions.begin();
    for (size_t from = 0; from < byteCount;) {
        const void *found =
            memmem(bytes + from, byteCount - from, wanted.constData(), size_t(wanted.size()));
        if (!found)
            break;
        const qsizetype at = static_cast<const char *>(found) - bytes;
        while (region->end <= at)
            ++region;
        if (region->slot >= 0)
            matches[size_t(region->slot)] = true;
        from = size_t(region->end);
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
    const QByteArray start = key.toUtf8();
    const std::vector<bool> matches = matching(key);
    std::vector<int> exact;
    for (int slot : slotsOf(m_slotsOfFoldedBarcode, key)) {
        if (matches[size_t(slot)] && m_entries[size_t(slot)].activeFlag == 1)
            exact.push_back(slot);
    }
    std::sort(exact.begin(), exact.end(),
              [this](int a, int b) { return byFoldedNameBefore(a, b); });
    QStringList ids;
    for (int slot : exact)
        ids.append(m_entries[size_t(slot)].id);
    QStringList others;
    for (int slot : m_byFoldedName.sequence) {
        const Entry &entry = m_entries[size_t(slot)];
        if (!matches[size_t(slot)] || entry.activeFlag != 1 || entry.foldedBarcode == key)
            continue;
        (foldedNameOf(slot).startsWith(start) ? ids : others).append(entry.id);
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

// Empty texts are not looked up, so products without a barcode or code are left out.
void ProductSearchIndex::link(TextLookup &lookup, const QString &text, int slot)
{
    if (text.isEmpty())
        return;
    auto last = lookup.lastSlot.find(text);
    if (last == lookup.lastSlot.end()) {
        lookup.lastSlot.insert(text, slot);
        m_entries[size_t(slot)].*lookup.previousSlot = -1;
        return;
    }
    m_entries[size_t(slot)].*lookup.previousSlot = *last;
    *last = slot;
}

void ProductSearchIndex::unlink(TextLookup &lookup, const QString &text, int slot)
{
    if (text.isEmpty())
        return;
    const auto last = lookup.lastSlot.find(text);
    if (last == lookup.lastSlot.end())
        return;
    const int previous = m_entries[size_t(slot)].*lookup.previousSlot;
    if (*last == slot) {
        if (previous < 0)
            lookup.lastSlot.erase(last);
        else
            *last = previous;
        return;
    }
    for (int later = *last; later >= 0; later = m_entries[size_t(later)].*lookup.previousSlot) {
        if (m_entries[size_t(later)].*lookup.previousSlot == slot) {
            m_entries[size_t(later)].*lookup.previousSlot = previous;
            return;
        }
    }
}

std::vector<int> ProductSearchIndex::slotsOf(const TextLookup &lookup, const QString &text) const
{
    std::vector<int> found;
    if (text.isEmpty())
        return found;
    for (int slot = lookup.lastSlot.value(text, -1); slot >= 0;
         slot = m_entries[size_t(slot)].*lookup.previousSlot)
        found.push_back(slot);
    return found;
}

QStringList ProductSearchIndex::activeIdsOf(const TextLookup &lookup, const QString &text) const
{
    QStringList ids;
    for (int slot : slotsOf(lookup, text)) {
        if (m_entries[size_t(slot)].activeFlag == 1)
            ids.append(m_entries[size_t(slot)].id);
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
