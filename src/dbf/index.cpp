/*
 * Record numbers are kept in a list of sorted blocks, and each key is stored in a flat array at
 * its record number's slot (slot 0 is unused). Order is by memcmp of the key, then by record
 * number. Keys must be written through keyOf after reserveRecords and before build, adopt or
 * insert. They must not change while their record is in the index, because erase finds a record by
 * its key. build, adopt and renumber cut 512-entry blocks; insert splits a block that reaches
 * 1024. rank and posAt use per-block start counts that mutations only mark stale from a block
 * onward.
 */
#include "index.h"

#include <algorithm>

namespace dbf {

namespace {
constexpr size_t kBlock = 512;
constexpr size_t kSplit = 2 * kBlock;

// Packs the first eight key bytes big-endian and zero-padded, so comparing the integers orders
// exactly as memcmp does on those bytes. Keys of one index share a length, so the padding never
// decides. Example: key "AB" gives 0x4142000000000000.
uint64_t prefix64(const char* key, size_t length) {
    unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (length > 0)
        std::memcpy(b, key, std::min<size_t>(8, length));
    uint64_t v = 0;
    for (const unsigned char c : b)
        v = (v << 8) | c;
    return v;
}
} // namespace

void OrderedIndex::reserveRecords(uint32_t maxRecno) {
    // Slot 0 is counted too, because keyOf addresses by record number. Growing by at least half
    // the capacity keeps a run of one-more-record calls from reallocating each time.
    const size_t need = (size_t(maxRecno) + 1) * m_keyLength;
    if (m_keys.size() < need) {
        if (m_keys.capacity() < need)
            m_keys.reserve(std::max(need, m_keys.capacity() + m_keys.capacity() / 2));
        m_keys.resize(need);
    }
}

void OrderedIndex::clear() {
    m_blocks.clear();
    m_starts.clear();
    m_staleFrom = 0;
    m_size = 0;
}

void OrderedIndex::countStarts() const {
    if (m_staleFrom == SIZE_MAX)
        return;
    // Example: block sizes 512, 300 and 512, stale from block 1, give starts 0, 512 and 812.
    // Blocks before from keep their cached starts.
    const size_t from = std::min(m_staleFrom, m_blocks.size());
    m_starts.resize(m_blocks.size());
    size_t start = from == 0 ? 0 : m_starts[from - 1] + m_blocks[from - 1].size();
    for (size_t b = from; b < m_blocks.size(); ++b) {
        m_starts[b] = start;
        start += m_blocks[b].size();
    }
    m_staleFrom = SIZE_MAX;
}

size_t OrderedIndex::rank(const Pos& pos) const {
    countStarts();
    return m_starts[pos.block] + pos.offset;
}

OrderedIndex::Pos OrderedIndex::posAt(size_t rank) const {
    countStarts();
    // Last block starting at or before the rank.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), rank);
    // No block is ever left empty, so the starts strictly ascend and the first one, 0, is at most
    // any rank. The rank must be below size().
    const size_t block = size_t(it - m_starts.begin()) - 1;
    return {uint32_t(block), uint32_t(rank - m_starts[block])};
}

void OrderedIndex::build(uint32_t count) {
    clear();
    reserveRecords(count);
    // Sorting on a 16-byte prefix held in the items keeps the comparisons in cache; full keys only break
    // ties.
    struct Item {
        uint64_t first;
        uint64_t second;
        uint32_t recno;
    };
    std::vector<Item> items(count);
    bool sorted = true;
    for (uint32_t r = 1; r <= count; ++r) {
        const char* k = keyOf(r);
        items[r - 1] = {prefix64(k, m_keyLength), m_keyLength > 8 ? prefix64(k + 8, m_keyLength - 8) : 0, r};
        // Records already in (key, recno) order skip the sort entirely.
        if (sorted && r > 1 && less(r, r - 1))
            sorted = false;
    }
    if (!sorted) {
        // With keys of at most 16 bytes the two prefixes hold the whole key, so equal prefixes
        // mean equal keys and recno alone breaks the tie.
        const bool prefixIsKey = m_keyLength <= 16;
        std::sort(items.begin(), items.end(), [this, prefixIsKey](const Item& a, const Item& b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second != b.second)
                return a.second < b.second;
            return prefixIsKey ? a.recno < b.recno : less(a.recno, b.recno);
        });
    }
    // Example: 1200 records give blocks of 512, 512 and 176.
    for (size_t i = 0; i < items.size(); i += kBlock) {
        const size_t end = std::min(items.size(), i + kBlock);
        std::vector<uint32_t> block;
        // Exactly full: a block grows when it is first inserted into, most never are.
        block.reserve(end - i);
        for (size_t j = i; j < end; ++j)
            block.push_back(items[j].recno);
        m_blocks.push_back(std::move(block));
    }
    m_size = count;
    staleFrom(0);
}

void OrderedIndex::renumber(const std::vector<uint32_t>& to, uint32_t count) {
    // Example: to = {0, 1, 0, 2} drops record 2 and copies record 3's key into slot 2.
    for (size_t r = 1; r < to.size(); ++r) {
        // New numbers never exceed old ones and ascend with them, so moving forward overwrites nothing
        // still needed.
        if (to[r] != 0 && to[r] != r)
            std::memcpy(keyOf(to[r]), keyOf(uint32_t(r)), m_keyLength);
    }
    std::vector<uint32_t> order;
    order.reserve(count);
    // Walking the old order and mapping to new numbers stays sorted, because keys moved with their
    // rows and kept rows keep their relative order. Dropped records are skipped.
    forEach([&](uint32_t r) {
        if (r < to.size() && to[r] != 0)
            order.push_back(to[r]);
    });
    clear();
    for (size_t i = 0; i < order.size(); i += kBlock) {
        const size_t end = std::min(order.size(), i + kBlock);
        m_blocks.emplace_back(order.begin() + long(i), order.begin() + long(end));
    }
    m_size = order.size();
    staleFrom(0);
}

void OrderedIndex::renumberFrom(uint32_t first, const std::vector<uint32_t>& to) {
    for (size_t i = 0; i < to.size(); ++i) {
        const uint32_t r = first + uint32_t(i);
        if (to[i] != 0 && to[i] != r)
            std::memmove(keyOf(to[i]), keyOf(r), m_keyLength);
    }
    size_t dropped = 0;
    for (auto& block : m_blocks) {
        size_t out = 0;
        for (const uint32_t r : block) {
            const uint32_t now = r < first || r - first >= to.size() ? r : to[r - first];
            if (now != 0)
                block[out++] = now;
        }
        dropped += block.size() - out;
        block.resize(out);
    }
    // When nothing was dropped every block keeps its size, so the cached starts stay valid and no
    // empty block needs removing.
    if (dropped == 0)
        return;
    m_blocks.erase(std::remove_if(m_blocks.begin(), m_blocks.end(), [](const auto& b) { return b.empty(); }),
                   m_blocks.end());
    m_size -= dropped;
    staleFrom(0);
}

bool OrderedIndex::adopt(const std::vector<uint32_t>& order, uint32_t count) {
    clear();
    if (order.size() != count)
        return false;
    reserveRecords(count);
    // Strictly ascending (key, recno) pairs cannot repeat a record, so in range and ascending is enough.
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t r = order[i];
        // Strict ascent under less rejects a repeated recno. With count entries, each in 1..count
        // and all distinct, every record appears exactly once.
        if (r < 1 || r > count || (i > 0 && !less(order[i - 1], r)))
            return false;
    }
    for (size_t i = 0; i < order.size(); i += kBlock) {
        const size_t end = std::min(order.size(), i + kBlock);
        m_blocks.emplace_back(order.begin() + long(i), order.begin() + long(end));
    }
    m_size = count;
    staleFrom(0);
    return true;
}

bool OrderedIndex::lowerBound(const char* key, uint32_t recno, Pos& pos) const {
    // First block whose last entry is not below the probe.
    auto bit = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                    [&](const std::vector<uint32_t>& b) { return lessKey(b.back(), key, recno); });
    // False only when every entry is below the probe; insert then appends to the last block.
    if (bit == m_blocks.end())
        return false;
    auto eit = std::partition_point(bit->begin(), bit->end(), [&](uint32_t r) { return lessKey(r, key, recno); });
    pos.block = uint32_t(bit - m_blocks.begin());
    pos.offset = uint32_t(eit - bit->begin());
    return true;
}

bool OrderedIndex::lowerBoundPrefix(const char* prefix, size_t length, Pos& pos) const {
    length = std::min(length, m_keyLength);
    // Only the first length bytes are compared, so every key beginning with the prefix counts as
    // not below it, and the result is the first such key.
    const auto below = [&](uint32_t r) { return std::memcmp(keyOf(r), prefix, length) < 0; };
    auto bit = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                    [&](const std::vector<uint32_t>& b) { return below(b.back()); });
    if (bit == m_blocks.end())
        return false;
    auto eit = std::partition_point(bit->begin(), bit->end(), below);
    pos.block = uint32_t(bit - m_blocks.begin());
    pos.offset = uint32_t(eit - bit->begin());
    return true;
}

bool OrderedIndex::find(uint32_t recno, Pos& pos) const {
    if (!lowerBound(keyOf(recno), recno, pos))
        return false;
    // Searching with the record's own key and number lands exactly on it when it is present;
    // otherwise the entry there is a different record.
    return at(pos) == recno;
}

void OrderedIndex::insert(uint32_t recno) {
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kSplit);
        m_blocks.back().push_back(recno);
        m_size = 1;
        staleFrom(0);
        return;
    }
    Pos pos;
    if (!lowerBound(keyOf(recno), recno, pos)) {
        pos.block = uint32_t(m_blocks.size() - 1);
        pos.offset = uint32_t(m_blocks.back().size());
    }
    auto& b = m_blocks[pos.block];
    b.insert(b.begin() + pos.offset, recno);
    ++m_size;
    // At 1024 entries the block keeps its first 512, and the rest become a new block right after
    // it. That new block is covered by the staleFrom below.
    if (b.size() >= kSplit) {
        std::vector<uint32_t> upper(b.begin() + long(kBlock), b.end());
        upper.reserve(kSplit);
        b.resize(kBlock);
        m_blocks.insert(m_blocks.begin() + pos.block + 1, std::move(upper));
    }
    staleFrom(pos.block);
}

void OrderedIndex::erase(uint32_t recno) {
    Pos pos;
    if (!find(recno, pos))
        return;
    auto& b = m_blocks[pos.block];
    b.erase(b.begin() + pos.offset);
    --m_size;
    // An emptied block is removed so that no block is empty, which last, posAt and the search by
    // each block's last entry rely on.
    if (b.empty())
        m_blocks.erase(m_blocks.begin() + pos.block);
    staleFrom(pos.block);
}

bool OrderedIndex::first(Pos& pos) const {
    if (m_blocks.empty())
        return false;
    pos = {0, 0};
    return true;
}

bool OrderedIndex::last(Pos& pos) const {
    if (m_blocks.empty())
        return false;
    pos.block = uint32_t(m_blocks.size() - 1);
    pos.offset = uint32_t(m_blocks.back().size() - 1);
    return true;
}

bool OrderedIndex::next(Pos& pos) const {
    // pos must be a valid position; past a block's last entry the step moves to the next block's
    // first entry.
    if (pos.offset + 1 < m_blocks[pos.block].size()) {
        ++pos.offset;
        return true;
    }
    if (pos.block + 1 < m_blocks.size()) {
        ++pos.block;
        pos.offset = 0;
        return true;
    }
    return false;
}

bool OrderedIndex::prior(Pos& pos) const {
    if (pos.offset > 0) {
        --pos.offset;
        return true;
    }
    if (pos.block > 0) {
        --pos.block;
        pos.offset = uint32_t(m_blocks[pos.block].size() - 1);
        return true;
    }
    return false;
}

} // namespace dbf
