#include "features/catalog/infrastructure/product_search_index.h"

#include "features/catalog/domain/product_value_rules.h"

#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Appends the text with its ASCII letters lowered, in one pass without branches that the
// compiler turns into vector instructions: it runs over every name the index enters.
void appendAsciiLowered(QByteArray &bytes, QByteArrayView text)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    const char *in = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        out[i] = char(byte + (unsigned(byte - 'A') < 26u ? 'a' - 'A' : 0));
    }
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

// Eight bytes at a time: the index asks this of several texts of every product it enters.
bool isAscii(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    quint64 highBits = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        highBits |= word;
    }
    for (; at != end; ++at)
        highBits |= static_cast<unsigned char>(*at);
    return (highBits & 0x8080808080808080u) == 0;
}

// White space as QString::trimmed() sees it, among the ASCII characters.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView asciiTrimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isAsciiSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isAsciiSpace(text.back()))
        text.chop(1);
    return text;
}

// A stored text (UTF-8) as QString::trimmed() leaves it; plain ASCII, the common case, is
// trimmed before it is converted.
QString trimmedTextOf(QByteArrayView utf8)
{
    return isAscii(utf8) ? QString::fromLatin1(asciiTrimmed(utf8))
                         : QString::fromUtf8(utf8).trimmed();
}

// A stored text (UTF-8) trimmed, and folded as normalizeProductSearch folds it where that differs.
// Plain ASCII is lowered only when it has capitals.
struct StoredText
{
    QString trimmed;
    std::optional<QString> otherFolded;
};

StoredText storedTextOf(QByteArrayView utf8)
{
    QString trimmed = trimmedTextOf(utf8);
    if (!isAscii(utf8)) {
        QString folded = normalizeProductSearch(QString::fromUtf8(utf8));
        if (folded == trimmed)
            return {std::move(trimmed), std::nullopt};
        return {std::move(trimmed), std::move(folded)};
    }
    if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return {std::move(trimmed), std::nullopt};
    QString folded = trimmed.toLower();
    return {std::move(trimmed), std::move(folded)};
}

// Whether SQL's TRIM, which takes spaces only, and QString::trimmed() leave the same text.
bool trimsAsSqlDoes(QByteArrayView utf8)
{
    if (!isAscii(utf8))
        return false;
    while (!utf8.isEmpty() && utf8.front() == ' ')
        utf8 = utf8.sliced(1);
    while (!utf8.isEmpty() && utf8.back() == ' ')
        utf8.chop(1);
    return utf8.isEmpty() || (!isAsciiSpace(utf8.front()) && !isAsciiSpace(utf8.back()));
}

// Reads the text as UTF-16 units, calling `unit` with each, while its characters all lie below
// U+0800, two bytes at most each in UTF-8 (Latin text) and `unit` returns true: false when the
// text has other characters or malformed bytes, or `unit` refused one.
template <typename Unit> bool forEachLatinUnit(QByteArrayView utf8, const Unit &unit)
{
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            if (!unit(char16_t(lead)))
                return false;
            continue;
        }
        if (lead < 0xC2 || lead > 0xDF || i + 1 == utf8.size())
            return false;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80 || !unit(char16_t((lead & 0x1F) << 6 | (next & 0x3F))))
            return false;
    }
    return true;
}

// Appends a stored name (UTF-8) with its ASCII letters lowered: SQLite's NOCASE order. A name of
// other than well-formed Latin text goes through QString, as built products read it, so
// malformed bytes order alike.
void appendNameKey(QByteArray &bytes, QByteArrayView utf8)
{
    if (isAscii(utf8) || forEachLatinUnit(utf8, [](char16_t) { return true; }))
        appendAsciiLowered(bytes, utf8);
    else
        appendAsciiLowered(bytes, QString::fromUtf8(utf8).toUtf8());
}

// The UTF-16 unit that the Latin text's UTF-8 ends with, or begins with.
char16_t lastLatinUnit(QByteArrayView utf8)
{
    const auto last = static_cast<unsigned char>(utf8.back());
    if (last < 0x80)
        return last;
    return char16_t((static_cast<unsigned char>(utf8[utf8.size() - 2]) & 0x1F) << 6 |
                    (last & 0x3F));
}

char16_t firstLatinUnit(QByteArrayView utf8)
{
    const auto first = static_cast<unsigned char>(utf8.front());
    if (first < 0x80)
        return first;
    return char16_t((first & 0x1F) << 6 | (static_cast<unsigned char>(utf8[1]) & 0x3F));
}

qsizetype latinUnitLength(char16_t unit)
{
    return unit < 0x80 ? 1 : 2;
}

// Latin text folded unit by unit and trimmed, written in UTF-8 straight after the bytes; false,
// leaving the bytes as they were, when the text is not well-formed Latin text or a unit needs
// the whole text. No unit folds to a longer one, so the text's own size is room enough.
bool appendFoldedLatin(QByteArray &bytes, QByteArrayView utf8)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + utf8.size());
    char *out = bytes.data() + start;
    const bool folds = forEachLatinUnit(utf8, [&out](char16_t unit) {
        if (unit < 0x80) { // ASCII folds to its lower case
            *out++ = unit >= 'A' && unit <= 'Z' ? char(unit + ('a' - 'A')) : char(unit);
            return true;
        }
        const std::optional<char16_t> fold = foldedSearchUnit(unit);
        if (!fold || latinUnitLength(*fold) > latinUnitLength(unit))
            return false;
        if (*fold < 0x80) {
            *out++ = char(*fold);
        } else {
            *out++ = char(0xC0 | *fold >> 6);
            *out++ = char(0x80 | (*fold & 0x3F));
        }
        return true;
    });
    if (!folds) {
        bytes.truncate(start);
        return false;
    }
    QByteArrayView folded(bytes.constData() + start, out - (bytes.constData() + start));
    while (!folded.isEmpty() && QChar::isSpace(lastLatinUnit(folded)))
        folded.chop(latinUnitLength(lastLatinUnit(folded)));
    qsizetype leading = 0;
    while (leading < folded.size() && QChar::isSpace(firstLatinUnit(folded.sliced(leading))))
        leading += latinUnitLength(firstLatinUnit(folded.sliced(leading)));
    bytes.truncate(start + folded.size());
    bytes.remove(start, leading);
    return true;
}

// The text's UTF-8 written straight after the bytes, with no copy in between.
void appendUtf8(QByteArray &bytes, QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype start = bytes.size();
    bytes.resize(start + encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(bytes.data() + start, text);
    bytes.truncate(end - bytes.constData());
}

// The stored text (UTF-8) written after the bytes as normalizeProductSearch folds it; plain ASCII
// is only trimmed and lowered, with no conversion to QString and back.
void appendFolded(QByteArray &bytes, QByteArrayView utf8)
{
    if (!isAscii(utf8)) {
        if (!appendFoldedLatin(bytes, utf8))
            appendUtf8(bytes, normalizeProductSearch(QString::fromUtf8(utf8)));
        return;
    }
    appendAsciiLowered(bytes, asciiTrimmed(utf8));
}

// The UTF-16 units of the text as big-endian bytes, which sort bytewise as the units do.
void appendBigEndian(QByteArray &bytes, const QString &text)
{
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
}

// A UTF-8 byte ranked as the UTF-16 text it belongs to would be: characters from U+E000 (lead
// bytes EE and EF) come after those beyond U+FFFF (F0 to F4), which UTF-16 writes as surrogates.
// Where two texts first differ, both bytes are lead bytes or both continue the same character.
unsigned inUtf16Order(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value == 0xEE || value == 0xEF ? value + 7u : value;
}

unsigned asByte(char byte)
{
    return static_cast<unsigned char>(byte);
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

// QString's order, its UTF-16 units compared inline: products of the same name compare many ids.
bool utf16Before(const QString &a, const QString &b)
{
    const auto units = [](const QString &text) {
        return std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()),
                                   size_t(text.size()));
    };
    return units(a) < units(b);
}

// SQLite's plain text order, which is the order of the texts' UTF-8 bytes and so of their code
// points: UTF-16 units compared with the surrogates moved above U+FFFF.
bool sqlTextBefore(QStringView a, QStringView b)
{
    const auto inCodePointOrder = [](char16_t unit) {
        return unit >= 0xE000 ? unit - 0x800 : unit >= 0xD800 ? unit + 0x2000 : int(unit);
    };
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a.at(i) != b.at(i))
            return inCodePointOrder(a.at(i).unicode()) < inCodePointOrder(b.at(i).unicode());
    }
    return a.size() < b.size();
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

// The first place of the key in [from, end), or null. Sixteen places are tested at once by their
// first and last bytes, the few that pass by their whole key: typing "ar" into a catalog of a
// million products scans fifty megabytes.
const char *findBytes(const char *from, const char *end, QByteArrayView key)
{
    const size_t length = size_t(key.size());
    if (length == 1)
        return static_cast<const char *>(std::memchr(from, key[0], size_t(end - from)));
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(key[0]);
    const __m128i last = _mm_set1_epi8(key[qsizetype(length) - 1]);
    for (; size_t(end - from) >= length - 1 + 16; from += 16) {
        const auto *starts = reinterpret_cast<const __m128i *>(from);
        const auto *ends = reinterpret_cast<const __m128i *>(from + length - 1);
        auto candidates =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(starts), first),
                                                     _mm_cmpeq_epi8(_mm_loadu_si128(ends), last))));
        for (; candidates; candidates &= candidates - 1) {
            const char *at = from + std::countr_zero(candidates);
            if (std::memcmp(at + 1, key.data() + 1, length - 2) == 0)
                return at;
        }
    }
#endif
    return static_cast<const char *>(memmem(from, size_t(end - from), key.data(), length));
}

// A product to sort: its key, eight of its bytes from the depth being sorted as one number, and
// the start of what orders products of the same key as another number.
struct Keyed
{
    quint64 chunk;
    quint64 tie;
    QByteArrayView key;
    int slot;
};

// Eight bytes of the key from the depth as one number, in the order `symbol` ranks them, zeros
// past its end. Both ranks leave ASCII bytes as they are, so plain text is read eight at once.
template <unsigned (*symbol)(char)> quint64 chunkAt(QByteArrayView key, qsizetype depth)
{
    if (key.size() >= depth + 8) {
        quint64 bytes;
        std::memcpy(&bytes, key.data() + depth, sizeof bytes);
        if ((bytes & 0x8080808080808080u) == 0)
            return qFromBigEndian(bytes);
    }
    quint64 chunk = 0;
    for (qsizetype i = depth; i < depth + 8; ++i)
        chunk = chunk << 8 | (i < key.size() ? symbol(key[i]) : 0u);
    return chunk;
}

// Sorts by the keys' bytes (as `symbol` ranks them), a key that begins another first, then by
// the ties' numbers and, where those are equal, by `tieBefore`. Eight bytes at a time, each run
// of equal bytes on its own: most comparisons are of two numbers held in the array being sorted,
// whatever the keys share at their start.
template <unsigned (*symbol)(char), typename TieBefore>
void sortKeyed(Keyed *begin, Keyed *end, qsizetype depth, const TieBefore &tieBefore)
{
    for (Keyed *keyed = begin; keyed != end; ++keyed)
        keyed->chunk = chunkAt<symbol>(keyed->key, depth);
    std::sort(begin, end, [](const Keyed &a, const Keyed &b) { return a.chunk < b.chunk; });
    for (Keyed *run = begin; run != end;) {
        Keyed *runEnd = run;
        bool goesOn = false;
        for (; runEnd != end && runEnd->chunk == run->chunk; ++runEnd)
            goesOn = goesOn || runEnd->key.size() > depth + 8;
        if (runEnd - run > 1 && goesOn) {
            sortKeyed<symbol>(run, runEnd, depth + 8, tieBefore);
        } else if (runEnd - run > 1) {
            // The keys end here and differ only in zero bytes at their ends: shorter first.
            std::sort(run, runEnd, [&](const Keyed &a, const Keyed &b) {
                if (a.key.size() != b.key.size())
                    return a.key.size() < b.key.size();
                return a.tie != b.tie ? a.tie < b.tie : tieBefore(a.slot, b.slot);
            });
        }
        run = runEnd;
    }
}

// `tieOf` gives each product a number that orders as `tieBefore` does, or is equal.
template <unsigned (*symbol)(char), typename KeyOf, typename TieOf, typename TieBefore>
void sortByKey(std::vector<int> &ordered,
               const KeyOf &keyOf,
               const TieOf &tieOf,
               const TieBefore &tieBefore)
{
    std::vector<Keyed> keyed;
    keyed.reserve(ordered.size());
    for (int slot : ordered)
        keyed.push_back({0, tieOf(slot), keyOf(slot), slot});
    sortKeyed<symbol>(keyed.data(), keyed.data() + keyed.size(), 0, tieBefore);
    for (size_t i = 0; i < keyed.size(); ++i)
        ordered[i] = keyed[i].slot;
}

// The text's first four UTF-16 units as one number, which orders as the texts do, or is equal.
quint64 leadingUnits(const QString &text)
{
    quint64 units = 0;
    for (qsizetype i = 0; i < 4; ++i)
        units = units << 16 | (i < text.size() ? text.at(i).unicode() : 0u);
    return units;
}

} // namespace

size_t qHash(const ProductSearchIndex::GroupKey &key, size_t seed)
{
    return qHashMulti(seed, key.brand, key.cfop, key.ncm, key.hasBrand);
}

void ProductSearchIndex::startRebuild(qsizetype products)
{
    *this = ProductSearchIndex();
    m_isRebuilding = true;
    m_ids.reserve(products);
    m_activeFlags.reserve(size_t(products));
    m_groupOfSlot.reserve(size_t(products));
    m_entries.reserve(size_t(products));
    m_regions.reserve(size_t(products));
    m_regionOf.reserve(size_t(products));
    m_slotOfId.reserve(products);
    m_slotsOfBarcode.lastSlot.reserve(products);
    m_slotsOfCode.lastSlot.reserve(products);
    m_searchText.reserve(products * 64);
    m_nameKeys.reserve(products * 32);
}

// The lookups are larger than the cache: entered one product after the other, each would wait
// for its buckets, so the buckets of products a little further on are fetched meanwhile.
void ProductSearchIndex::finishRebuild()
{
    m_isRebuilding = false;
    std::vector<LookupHashes> hashes;
    hashes.reserve(m_entries.size());
    for (int slot = 0; slot < int(m_entries.size()); ++slot)
        hashes.push_back(lookupHashesOf(slot));
    constexpr size_t ahead = 16;
    for (size_t slot = 0; slot < hashes.size(); ++slot) {
        if (slot + ahead < hashes.size()) {
            const LookupHashes &later = hashes[slot + ahead];
            m_slotOfId.prefetch(later.id);
            m_slotsOfBarcode.lastSlot.prefetch(later.barcode);
            m_slotsOfCode.lastSlot.prefetch(later.code);
        }
        addToLookups(int(slot), hashes[slot]);
    }
}

int ProductSearchIndex::groupOf(const ProductSearchRow &row)
{
    const auto bytesOf = [](QByteArrayView text) {
        return QByteArray::fromRawData(text.data(), text.size());
    };
    const GroupKey borrowed{.brand = bytesOf(row.brand.value_or(QByteArrayView())),
                            .cfop = bytesOf(row.cfop),
                            .ncm = bytesOf(row.ncm),
                            .hasBrand = row.brand.has_value()};
    if (const auto found = m_groupIndex.constFind(borrowed); found != m_groupIndex.constEnd())
        return *found;
    const QString brand = QString::fromUtf8(borrowed.brand);
    const QString sqlBrand = withoutOuterSpaces(brand);
    Group group;
    group.sqlCategory = sqlBrand.isEmpty() ? QStringLiteral("Geral") : sqlBrand;
    group.sqlCategoryUtf8 = group.sqlCategory.toUtf8();
    // As a built product reads it: no brand is Geral, then trimmed and in lower case.
    const QString ownCategory = (row.brand ? brand : QStringLiteral("Geral")).trimmed().toLower();
    group.managementCategory = ownCategory.isEmpty() ? QStringLiteral("geral") : ownCategory;
    group.cfop = QString::fromUtf8(borrowed.cfop);
    group.ncm = QString::fromUtf8(borrowed.ncm);
    m_groups.push_back(std::move(group));
    const GroupKey owned{.brand = QByteArray(borrowed.brand.constData(), borrowed.brand.size()),
                         .cfop = QByteArray(borrowed.cfop.constData(), borrowed.cfop.size()),
                         .ncm = QByteArray(borrowed.ncm.constData(), borrowed.ncm.size()),
                         .hasBrand = borrowed.hasBrand};
    m_groupIndex.insert(owned, int(m_groups.size() - 1));
    return int(m_groups.size() - 1);
}

int ProductSearchIndex::slotOfId(const QString &id) const
{
    return m_slotOfId.find(id, [this](int slot) -> const QString & { return m_ids.at(slot); });
}

void ProductSearchIndex::upsert(const ProductSearchRow &row)
{
    int slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_ids[slot] = row.id;
    } else {
        slot = int(m_entries.size());
        m_entries.emplace_back();
        m_ids.append(row.id);
        m_activeFlags.push_back(0);
        m_groupOfSlot.push_back(0);
        m_regionOf.push_back(0);
    }
    m_activeFlags[size_t(slot)] = qint8(row.activeFlag);
    m_groupOfSlot[size_t(slot)] = groupOf(row);
    Entry &entry = m_entries[size_t(slot)];
    compactNameKeys();
    entry.nameKeyStart = m_nameKeys.size();
    appendNameKey(m_nameKeys, row.name);
    entry.nameKeyLength = m_nameKeys.size() - entry.nameKeyStart;
    StoredText barcode = storedTextOf(row.barcode);
    entry.trimmedBarcode = std::move(barcode.trimmed);
    // One copy of a barcode of digits.
    entry.hasOtherFoldedBarcode = barcode.otherFolded.has_value();
    entry.foldedBarcode =
        barcode.otherFolded ? std::move(*barcode.otherFolded) : entry.trimmedBarcode;
    entry.trimmedCode = trimmedTextOf(row.code);
    entry.barcodeTrimsAsSqlDoes = trimsAsSqlDoes(row.barcode);
    if (!entry.barcodeTrimsAsSqlDoes)
        ++m_barcodesTrimmedOtherwise;
    entry.rowId = row.rowId;
    entry.sold = m_sold.isEmpty() ? 0 : m_sold.value(row.id);
    entry.isLive = true;

    if (!m_isRebuilding)
        addToLookups(slot, lookupHashesOf(slot));
    appendSearchText(slot, row);
    markChanged(slot);
}

ProductSearchIndex::LookupHashes ProductSearchIndex::lookupHashesOf(int slot) const
{
    const Entry &entry = m_entries[size_t(slot)];
    const auto hashOf = [](const QString &text) {
        return text.isEmpty() ? 0 : SlotTable::hashOf(text);
    };
    return {.id = SlotTable::hashOf(m_ids.at(slot)),
            .barcode = hashOf(entry.trimmedBarcode),
            .code = hashOf(entry.trimmedCode)};
}

void ProductSearchIndex::addToLookups(int slot, const LookupHashes &hashes)
{
    // The product stored before under the same id, if any, goes once its successor is in.
    const QString &id = m_ids.at(slot);
    const int replaced = m_slotOfId.assign(
        hashes.id, id, slot, [this](int other) -> const QString & { return m_ids.at(other); });
    if (replaced >= 0)
        release(replaced);
    link(m_slotsOfBarcode, slot, hashes.barcode);
    link(m_slotsOfCode, slot, hashes.code);
    const Entry &entry = m_entries[size_t(slot)];
    if (entry.hasOtherFoldedBarcode)
        link(m_slotsOfFoldedBarcode, slot, SlotTable::hashOf(entry.foldedBarcode));
}

void ProductSearchIndex::appendSearchText(int slot, const ProductSearchRow &row)
{
    const qsizetype start = m_searchText.size();
    appendFolded(m_searchText, row.name);
    const qsizetype nameEnd = m_searchText.size();
    m_searchText += '\0';
    appendFolded(m_searchText, row.barcode);
    m_searchText += '\0';
    appendFolded(m_searchText, row.code);
    m_searchText += '\0';
    m_regionOf[size_t(slot)] = m_regions.size();
    m_regions.push_back({start, nameEnd, m_searchText.size(), slot});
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
        regions.push_back({start, start + region.nameEnd - region.start, text.size(), region.slot});
    }
    m_searchText = std::move(text);
    m_regions = std::move(regions);
    m_deadText = 0;
}

// The keys of changed products are appended; once half of them are outdated, they are written
// afresh. Only ever between two sorts, which hold views of the keys.
void ProductSearchIndex::compactNameKeys()
{
    if (m_deadNameKeys * 2 <= m_nameKeys.size())
        return;
    QByteArray keys;
    keys.reserve(m_nameKeys.size() - m_deadNameKeys);
    for (Entry &entry : m_entries) {
        if (!entry.isLive)
            continue;
        const qsizetype start = keys.size();
        keys += QByteArrayView(m_nameKeys).sliced(entry.nameKeyStart, entry.nameKeyLength);
        entry.nameKeyStart = start;
    }
    m_nameKeys = std::move(keys);
    m_deadNameKeys = 0;
}

QByteArrayView ProductSearchIndex::nameKeyOf(int slot) const
{
    const Entry &entry = m_entries[size_t(slot)];
    return QByteArrayView(m_nameKeys).sliced(entry.nameKeyStart, entry.nameKeyLength);
}

void ProductSearchIndex::remove(const QString &id)
{
    const int slot = slotOfId(id);
    if (slot < 0)
        return;
    m_slotOfId.erase(id, [this](int other) -> const QString & { return m_ids.at(other); });
    release(slot);
}

void ProductSearchIndex::release(int slot)
{
    Entry &entry = m_entries[size_t(slot)];
    unlink(m_slotsOfBarcode, slot);
    unlink(m_slotsOfCode, slot);
    if (entry.hasOtherFoldedBarcode)
        unlink(m_slotsOfFoldedBarcode, slot);
    if (!entry.barcodeTrimsAsSqlDoes)
        --m_barcodesTrimmedOtherwise;
    Region &region = m_regions[m_regionOf[size_t(slot)]];
    region.slot = -1;
    m_deadText += region.end - region.start;
    m_deadNameKeys += entry.nameKeyLength;
    entry = Entry();
    m_activeFlags[size_t(slot)] = -2;
    m_freeSlots.push_back(slot);
    markChanged(slot);
}

void ProductSearchIndex::markChanged(int slot)
{
    for (Order *order : {&m_byName, &m_byFoldedName, &m_byCode}) {
        if (!order->isComplete)
            continue; // it is sorted whole when read
        if (order->isChanged.size() <= size_t(slot))
            order->isChanged.resize(m_entries.size());
        if (!order->isChanged[size_t(slot)]) {
            order->isChanged[size_t(slot)] = true;
            order->changed.push_back(slot);
        }
    }
    m_bestSellingIsCurrent = false;
    m_categoriesAreCurrent = false;
}

void ProductSearchIndex::setSoldQuantities(const QHash<QString, double> &sold)
{
    m_sold = sold;
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        if (m_entries[slot].isLive)
            m_entries[slot].sold = m_sold.value(m_ids.at(qsizetype(slot)));
    }
    m_bestSellingIsCurrent = false;
}

void ProductSearchIndex::addSoldQuantity(const QString &id, double quantity)
{
    double &sold = m_sold[id];
    sold += quantity;
    if (const int slot = slotOfId(id); slot >= 0)
        m_entries[size_t(slot)].sold = sold;
    m_bestSellingIsCurrent = false;
}

bool ProductSearchIndex::byNameBefore(int a, int b) const
{
    const Entry &first = m_entries[size_t(a)];
    const Entry &second = m_entries[size_t(b)];
    if (const int byName = nameKeyOf(a).compare(nameKeyOf(b)))
        return byName < 0;
    return first.rowId < second.rowId;
}

QByteArrayView ProductSearchIndex::foldedNameOf(int slot) const
{
    const Region &region = m_regions[m_regionOf[size_t(slot)]];
    return QByteArrayView(m_searchText).sliced(region.start, region.nameEnd - region.start);
}

bool ProductSearchIndex::byFoldedNameBefore(int a, int b) const
{
    if (const int byName = compareInUtf16Order(foldedNameOf(a), foldedNameOf(b)))
        return byName < 0;
    return utf16Before(m_ids.at(a), m_ids.at(b));
}

bool ProductSearchIndex::byCodeBefore(int a, int b) const
{
    const int byCode = codeOrderOf(m_entries[size_t(a)].trimmedCode)
                           .compare(codeOrderOf(m_entries[size_t(b)].trimmedCode));
    return byCode != 0 ? byCode < 0 : utf16Before(m_ids.at(a), m_ids.at(b));
}

bool ProductSearchIndex::before(OrderKind kind, int a, int b) const
{
    switch (kind) {
    case OrderKind::name:
        return byNameBefore(a, b);
    case OrderKind::foldedName:
        return byFoldedNameBefore(a, b);
    case OrderKind::code:
        break;
    }
    return byCodeBefore(a, b);
}

void ProductSearchIndex::sortSlots(OrderKind kind, std::vector<int> &ordered) const
{
    const auto idBefore = [this](int a, int b) { return utf16Before(m_ids.at(a), m_ids.at(b)); };
    const auto idTie = [this](int slot) { return leadingUnits(m_ids.at(slot)); };
    switch (kind) {
    case OrderKind::name:
        // Row numbers as unsigned numbers in their signed order.
        sortByKey<asByte>(
            ordered, [this](int slot) { return nameKeyOf(slot); },
            [this](int slot) { return quint64(m_entries[size_t(slot)].rowId) ^ (1ull << 63); },
            [](int, int) { return false; }); // row numbers are unique: they decide
        return;
    case OrderKind::foldedName:
        sortByKey<inUtf16Order>(
            ordered, [this](int slot) { return foldedNameOf(slot); }, idTie, idBefore);
        return;
    case OrderKind::code:
        break;
    }
    // The code orders are written for the sort only, one after the other.
    QByteArray keys;
    keys.reserve(qsizetype(ordered.size()) * 20);
    std::vector<std::pair<qsizetype, qsizetype>> spans(m_entries.size());
    for (int slot : ordered) {
        const qsizetype start = keys.size();
        appendBigEndian(keys, codeOrderOf(m_entries[size_t(slot)].trimmedCode));
        spans[size_t(slot)] = {start, keys.size() - start};
    }
    sortByKey<asByte>(
        ordered,
        [&](int slot) {
            const auto [start, length] = spans[size_t(slot)];
            return QByteArrayView(keys).sliced(start, length);
        },
        idTie, idBefore);
}

ProductSearchIndex::Order &ProductSearchIndex::orderOf(OrderKind kind)
{
    switch (kind) {
    case OrderKind::name:
        return m_byName;
    case OrderKind::foldedName:
        return m_byFoldedName;
    case OrderKind::code:
        break;
    }
    return m_byCode;
}

const std::vector<int> &ProductSearchIndex::sequenceOf(OrderKind kind)
{
    Order &order = orderOf(kind);
    if (order.isComplete && order.changed.empty())
        return order.sequence;
    order.isChanged.resize(m_entries.size());
    std::vector<int> added;
    for (int slot : order.changed) {
        if (m_entries[size_t(slot)].isLive)
            added.push_back(slot);
    }
    // A few changed products are sorted on their own and put in their places among the others,
    // so an edit costs a pass instead of a sort.
    if (order.isComplete && added.size() <= order.sequence.size() / 16) {
        std::vector<int> kept;
        kept.reserve(order.sequence.size());
        for (int slot : order.sequence) {
            if (!order.isChanged[size_t(slot)])
                kept.push_back(slot);
        }
        sortSlots(kind, added);
        std::vector<int> merged;
        merged.reserve(kept.size() + added.size());
        auto from = kept.cbegin();
        for (int slot : added) {
            const auto at = std::lower_bound(from, kept.cend(), slot,
                                             [&](int a, int b) { return before(kind, a, b); });
            merged.insert(merged.end(), from, at);
            merged.push_back(slot);
            from = at;
        }
        merged.insert(merged.end(), from, kept.cend());
        order.sequence = std::move(merged);
    } else {
        order.sequence.clear();
        order.sequence.reserve(size_t(size()));
        for (int slot = 0; slot < int(m_entries.size()); ++slot) {
            if (m_entries[size_t(slot)].isLive)
                order.sequence.push_back(slot);
        }
        sortSlots(kind, order.sequence);
        order.isComplete = true;
    }
    for (int slot : order.changed)
        order.isChanged[size_t(slot)] = false;
    order.changed.clear();
    return order.sequence;
}

const std::vector<int> &ProductSearchIndex::bestSellingOrder()
{
    const std::vector<int> &byName = sequenceOf(OrderKind::name);
    if (m_bestSellingIsCurrent)
        return m_bestSelling;
    // Most products sold nothing and keep the name order; only the ids of the same name and the
    // products that sold need sorting.
    const auto idBefore = [this](int a, int b) { return sqlTextBefore(m_ids.at(a), m_ids.at(b)); };
    const auto soldBefore = [this, &idBefore](int a, int b) {
        const Entry &first = m_entries[size_t(a)];
        const Entry &second = m_entries[size_t(b)];
        if (first.sold != second.sold)
            return first.sold > second.sold;
        if (const int byName = nameKeyOf(a).compare(nameKeyOf(b)))
            return byName < 0;
        return idBefore(a, b);
    };
    std::vector<int> sold;
    std::vector<int> unsold;
    std::vector<int> returned;
    unsold.reserve(byName.size());
    for (int slot : byName) {
        const double quantity = m_entries[size_t(slot)].sold;
        (quantity > 0 ? sold : quantity < 0 ? returned : unsold).push_back(slot);
    }
    for (auto run = unsold.begin(); run != unsold.end();) {
        const QByteArrayView name = nameKeyOf(*run);
        const auto end =
            std::find_if(run, unsold.end(), [&](int slot) { return nameKeyOf(slot) != name; });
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
    // The texts are UTF-8, where a key's bytes can only match at a character's start: a scan of
    // the bytes finds them far faster than one character by character.
    const char *bytes = m_searchText.constData();
    const char *end = bytes + m_searchText.size();
    auto region = m_regions.begin();
    for (const char *from = bytes; from < end;) {
        const char *found = findBytes(from, end, wanted);
        if (!found)
            break;
        const qsizetype at = found - bytes;
        while (region->end <= at)
            ++region;
        if (region->slot >= 0)
            matches[size_t(region->slot)] = true;
        from = bytes + region->end;
    }
    return matches;
}

ProductIds ProductSearchIndex::idsOf(const std::vector<int> &order,
                                     const std::vector<bool> &matches,
                                     int activeFlag,
                                     const std::vector<bool> &keptGroups) const
{
    std::vector<int> found;
    for (int slot : order) {
        if (matches[size_t(slot)] && m_activeFlags[size_t(slot)] == activeFlag &&
            keptGroups[size_t(m_groupOfSlot[size_t(slot)])])
            found.push_back(slot);
    }
    return ProductIds(m_ids, std::move(found));
}

std::vector<bool> ProductSearchIndex::groupsInCategory(const std::optional<QString> &category) const
{
    if (!category)
        return std::vector<bool>(m_groups.size(), true);
    // SQL finds the category in any ASCII letter case.
    const QByteArray wanted = category->toUtf8();
    std::vector<bool> kept(m_groups.size());
    for (size_t group = 0; group < m_groups.size(); ++group)
        kept[group] = compareNoCase(m_groups[group].sqlCategoryUtf8, wanted) == 0;
    return kept;
}

ProductIds ProductSearchIndex::byName(const CatalogFilter &filter)
{
    const std::vector<int> &order = sequenceOf(OrderKind::name);
    return idsOf(order, matching(normalizeProductSearch(filter.query)), 1,
                 groupsInCategory(filter.category));
}

ProductIds ProductSearchIndex::firstByName(int limit)
{
    std::vector<int> found;
    for (int slot : sequenceOf(OrderKind::name)) {
        if (int(found.size()) >= limit)
            break;
        if (m_activeFlags[size_t(slot)] == 1)
            found.push_back(slot);
    }
    return ProductIds(m_ids, std::move(found));
}

ProductIds ProductSearchIndex::bestSelling(const CatalogFilter &filter)
{
    const std::vector<int> &order = bestSellingOrder();
    return idsOf(order, matching(normalizeProductSearch(filter.query)), 1,
                 groupsInCategory(filter.category));
}

ProductIds ProductSearchIndex::ranked(const QString &text)
{
    const std::vector<int> &order = sequenceOf(OrderKind::foldedName);
    const QString key = normalizeProductSearch(text);
    const QByteArray start = key.toUtf8();
    std::vector<bool> matches = matching(key);
    std::vector<int> found;
    for (int slot : slotsOfFoldedBarcode(key)) {
        if (matches[size_t(slot)] && m_activeFlags[size_t(slot)] == 1)
            found.push_back(slot);
        matches[size_t(slot)] = false; // ranked first or not at all
    }
    std::sort(found.begin(), found.end(),
              [this](int a, int b) { return byFoldedNameBefore(a, b); });
    std::vector<int> others;
    for (int slot : order) {
        if (!matches[size_t(slot)] || m_activeFlags[size_t(slot)] != 1)
            continue;
        (foldedNameOf(slot).startsWith(start) ? found : others).push_back(slot);
    }
    found.insert(found.end(), others.begin(), others.end());
    return ProductIds(m_ids, std::move(found));
}

ProductIds ProductSearchIndex::management(const ManagementProductQuery &query)
{
    const std::vector<int> &order = sequenceOf(OrderKind::code);
    const QString cfop = query.cfopPrefix.trimmed();
    const QString ncm = query.ncmPrefix.trimmed();
    const QString category = query.category.value_or(QString()).trimmed().toLower();
    std::vector<bool> kept(m_groups.size());
    for (size_t index = 0; index < m_groups.size(); ++index) {
        const Group &group = m_groups[index];
        kept[index] = (cfop.isEmpty() || group.cfop.startsWith(cfop)) &&
                      (ncm.isEmpty() || group.ncm.startsWith(ncm)) &&
                      (category.isEmpty() || group.managementCategory == category);
    }
    return idsOf(order, matching(normalizeProductSearch(query.searchText)), query.isActive ? 1 : 0,
                 kept);
}

// Empty texts are not looked up, so products without a barcode or code are left out.
void ProductSearchIndex::link(TextLookup &lookup, int slot, quint32 hash)
{
    Entry &entry = m_entries[size_t(slot)];
    if ((entry.*lookup.text).isEmpty())
        return;
    entry.*lookup.previousSlot =
        lookup.lastSlot.assign(hash, entry.*lookup.text, slot, [&](int other) -> const QString & {
            return m_entries[size_t(other)].*lookup.text;
        });
}

void ProductSearchIndex::unlink(TextLookup &lookup, int slot)
{
    const QString &text = m_entries[size_t(slot)].*lookup.text;
    if (text.isEmpty())
        return;
    const auto textOf = [&](int other) -> const QString & {
        return m_entries[size_t(other)].*lookup.text;
    };
    const int last = lookup.lastSlot.find(text, textOf);
    if (last < 0)
        return;
    const int previous = m_entries[size_t(slot)].*lookup.previousSlot;
    if (last == slot) {
        if (previous < 0)
            lookup.lastSlot.erase(text, textOf);
        else
            lookup.lastSlot.assign(text, previous, textOf);
        return;
    }
    for (int later = last; later >= 0; later = m_entries[size_t(later)].*lookup.previousSlot) {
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
    const auto textOf = [&](int other) -> const QString & {
        return m_entries[size_t(other)].*lookup.text;
    };
    for (int slot = lookup.lastSlot.find(text, textOf); slot >= 0;
         slot = m_entries[size_t(slot)].*lookup.previousSlot)
        found.push_back(slot);
    return found;
}

std::vector<int> ProductSearchIndex::slotsOfFoldedBarcode(const QString &text) const
{
    std::vector<int> found = slotsOf(m_slotsOfFoldedBarcode, text);
    for (int slot : slotsOf(m_slotsOfBarcode, text)) {
        if (m_entries[size_t(slot)].foldedBarcode == text)
            found.push_back(slot);
    }
    return found;
}

QStringList ProductSearchIndex::activeIdsOf(const TextLookup &lookup, const QString &text) const
{
    QStringList ids;
    for (int slot : slotsOf(lookup, text)) {
        if (m_activeFlags[size_t(slot)] == 1)
            ids.append(m_ids.at(slot));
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

std::optional<QStringList> ProductSearchIndex::sharedBarcodes() const
{
    if (m_barcodesTrimmedOtherwise > 0)
        return std::nullopt;
    // Each shared barcode once: from the product its lookup starts at, the last one stored.
    const auto textOf = [this](int other) -> const QString & {
        return m_entries[size_t(other)].trimmedBarcode;
    };
    QStringList shared;
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        const Entry &entry = m_entries[slot];
        if (entry.isLive && entry.previousOfBarcode >= 0 &&
            m_slotsOfBarcode.lastSlot.find(entry.trimmedBarcode, textOf) == int(slot))
            shared.append(entry.trimmedBarcode);
    }
    std::sort(shared.begin(), shared.end(), sqlTextBefore);
    return shared;
}

const QStringList &ProductSearchIndex::categoriesInUse()
{
    if (m_categoriesAreCurrent)
        return m_categoriesInUse;
    // Groups of the same category are told apart by their fiscal codes: the category's first use
    // is the first of all of them.
    std::vector<qint64> firstOfGroup(m_groups.size(), -1);
    for (size_t slot = 0; slot < m_entries.size(); ++slot) {
        const Entry &entry = m_entries[slot];
        if (!entry.isLive)
            continue;
        qint64 &first = firstOfGroup[size_t(m_groupOfSlot[slot])];
        if (first < 0 || entry.rowId < first)
            first = entry.rowId;
    }
    QHash<QString, qint64> firstUse;
    for (size_t group = 0; group < m_groups.size(); ++group) {
        if (firstOfGroup[group] < 0)
            continue;
        const auto found = firstUse.find(m_groups[group].sqlCategory);
        if (found == firstUse.end())
            firstUse.insert(m_groups[group].sqlCategory, firstOfGroup[group]);
        else if (firstOfGroup[group] < *found)
            *found = firstOfGroup[group];
    }
    std::vector<std::pair<qint64, QString>> ordered;
    for (auto use = firstUse.constBegin(); use != firstUse.constEnd(); ++use)
        ordered.emplace_back(use.value(), use.key());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    m_categoriesInUse.clear();
    for (const auto &[rowId, category] : ordered)
        m_categoriesInUse.append(category);
    m_categoriesAreCurrent = true;
    return m_categoriesInUse;
}

} // namespace pellacorda
