#pragma once

#include <QHashFunctions>
#include <QStringView>

#include <vector>

namespace pellacorda {

// The slot of a product by one of its texts (its id, its barcode), for tables of 100,000 texts
// and more: open addressing over the texts' hashes, eight bytes a bucket, the texts themselves left
// with the products. Each call is given `textOf`, the text of the product in a slot.
class SlotTable
{
public:
    qsizetype size() const { return qsizetype(m_used); }

    void reserve(qsizetype texts)
    {
        size_t capacity = 16;
        while (capacity * 3 < size_t(texts) * 4)
            capacity *= 2;
        if (capacity > m_buckets.size())
            rehash(capacity);
    }

    // The slot the text points at, or -1.
    template <typename TextOf> int find(QStringView text, const TextOf &textOf) const
    {
        const size_t index = indexOf(text, textOf);
        return index == notFound ? -1 : m_buckets[index].slot;
    }

    static quint32 hashOf(QStringView text)
    {
        return quint32(qHash(text, QHashSeed::globalSeed()));
    }

    // Brings the bucket a text of this hash starts at into the cache, ahead of its assign: a
    // table of 100,000 texts is larger than the cache, and each assign would wait for memory.
    void prefetch(quint32 hash) const
    {
        if (!m_buckets.empty())
            __builtin_prefetch(&m_buckets[hash & mask()], 1);
    }

    // Points the text at the slot; the slot it pointed at before, or -1 for a new text.
    template <typename TextOf> int assign(QStringView text, int slot, const TextOf &textOf)
    {
        return assign(hashOf(text), text, slot, textOf);
    }

    // The same, for a text whose hashOf is known.
    template <typename TextOf>
    int assign(quint32 hash, QStringView text, int slot, const TextOf &textOf)
    {
        if ((m_used + 1) * 4 > m_buckets.size() * 3)
            rehash(qMax<size_t>(16, m_buckets.size() * 2));
        for (size_t index = hash & mask();; index = (index + 1) & mask()) {
            Bucket &bucket = m_buckets[index];
            if (bucket.slot < 0) {
                bucket = {hash, slot};
                ++m_used;
                return -1;
            }
            if (bucket.hash == hash && textOf(bucket.slot) == text) {
                const int before = bucket.slot;
                bucket.slot = slot;
                return before;
            }
        }
    }

    template <typename TextOf> void erase(QStringView text, const TextOf &textOf)
    {
        size_t hole = indexOf(text, textOf);
        if (hole == notFound)
            return;
        // The buckets after the hole that probed past it move back into it.
        for (size_t next = (hole + 1) & mask(); m_buckets[next].slot >= 0;
             next = (next + 1) & mask()) {
            const size_t home = m_buckets[next].hash & mask();
            const bool staysPut =
                hole <= next ? hole < home && home <= next : hole < home || home <= next;
            if (!staysPut) {
                m_buckets[hole] = m_buckets[next];
                hole = next;
            }
        }
        m_buckets[hole].slot = -1;
        --m_used;
    }

private:
    struct Bucket
    {
        quint32 hash = 0;
        int slot = -1; // -1: empty
    };
    static constexpr size_t notFound = size_t(-1);

    size_t mask() const { return m_buckets.size() - 1; }

    template <typename TextOf> size_t indexOf(QStringView text, const TextOf &textOf) const
    {
        if (m_buckets.empty())
            return notFound;
        const quint32 hash = hashOf(text);
        for (size_t index = hash & mask();; index = (index + 1) & mask()) {
            const Bucket &bucket = m_buckets[index];
            if (bucket.slot < 0)
                return notFound;
            if (bucket.hash == hash && textOf(bucket.slot) == text)
                return index;
        }
    }

    void rehash(size_t capacity)
    {
        std::vector<Bucket> old = std::move(m_buckets);
        m_buckets.assign(capacity, Bucket());
        for (const Bucket &bucket : old) {
            if (bucket.slot < 0)
                continue;
            size_t index = bucket.hash & mask();
            while (m_buckets[index].slot >= 0)
                index = (index + 1) & mask();
            m_buckets[index] = bucket;
        }
    }

    std::vector<Bucket> m_buckets; // a power of two of them, at most three quarters used
    size_t m_used = 0;
};

} // namespace pellacorda
