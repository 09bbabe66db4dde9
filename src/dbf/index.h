#pragma once

#include "buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dbf {

// An ordered index of record numbers by fixed-length sort keys (memcmp order, ties by record number).
// Kept as a list of sorted blocks so that inserting into a large index costs a block, not the whole
// index. The key of every record is held in a flat array indexed by record number.
class OrderedIndex {
public:
    struct Pos {
        uint32_t block = 0;
        uint32_t offset = 0;
    };

    explicit OrderedIndex(int keyLength) : m_keyLength(size_t(keyLength)) {}

    int keyLength() const { return int(m_keyLength); }
    size_t size() const { return m_size; }

    // Room for keys of records 1..maxRecno.
    void reserveRecords(uint32_t maxRecno);
    char* keyOf(uint32_t recno) { return m_keys.data() + size_t(recno) * m_keyLength; }
    const char* keyOf(uint32_t recno) const { return m_keys.data() + size_t(recno) * m_keyLength; }

    // Orders records 1..count whose keys are already filled in.
    void build(uint32_t count);
    // Takes `order` as the order of records 1..count (keys filled in) when it is exactly their index
    // order: every record once, each (key, recno) above the one before. Otherwise returns false and
    // leaves the index empty, for the caller to build().
    bool adopt(const std::vector<uint32_t>& order, uint32_t count);
    void clear();
    // After rows were dropped: `to[r]` is old record r's new number (0 when it is gone; kept rows keep
    // their relative order), `count` the rows left. Keys move with their rows; the order stays sorted.
    void renumber(const std::vector<uint32_t>& to, uint32_t count);
    // The same when only records from `first` on change: `to[r - first]` is record r's new number (0 when
    // it is gone). Records below `first` keep theirs; the blocks are changed where they are.
    void renumberFrom(uint32_t first, const std::vector<uint32_t>& to);

    void insert(uint32_t recno); // key must be set
    void erase(uint32_t recno);  // key must still be the one it was inserted with

    bool find(uint32_t recno, Pos& pos) const;
    // First position whose (key, recno) is not below (key, recno); false when past the end.
    bool lowerBound(const char* key, uint32_t recno, Pos& pos) const;
    // First position whose key does not begin below the `length` bytes of `prefix`; false when past the end.
    bool lowerBoundPrefix(const char* prefix, size_t length, Pos& pos) const;
    bool first(Pos& pos) const;
    bool last(Pos& pos) const;
    bool next(Pos& pos) const;
    bool prior(Pos& pos) const;
    uint32_t at(const Pos& pos) const { return m_blocks[pos.block][pos.offset]; }
    // The number of entries before `pos`, and the position of the entry with that number (< size()).
    size_t rank(const Pos& pos) const;
    Pos posAt(size_t rank) const;

    template <typename F>
    void forEach(F&& f) const {
        for (const auto& b : m_blocks)
            for (const uint32_t r : b)
                f(r);
    }

private:
    bool less(uint32_t a, uint32_t b) const {
        const int c = std::memcmp(keyOf(a), keyOf(b), m_keyLength);
        return c < 0 || (c == 0 && a < b);
    }
    bool lessKey(uint32_t a, const char* key, uint32_t recno) const {
        const int c = std::memcmp(keyOf(a), key, m_keyLength);
        return c < 0 || (c == 0 && a < recno);
    }

    size_t m_keyLength;
    ByteBuffer m_keys;
    // The starts are counted again when next asked for, from the first block whose start may have moved:
    // a run of inserts pays nothing for them.
    void staleFrom(size_t block) { m_staleFrom = std::min(m_staleFrom, block); }
    void countStarts() const;

    std::vector<std::vector<uint32_t>> m_blocks;
    mutable std::vector<size_t> m_starts; // entries before each block
    mutable size_t m_staleFrom = 0;       // SIZE_MAX: all are counted
    size_t m_size = 0;
};

} // namespace dbf
