#pragma once

#include "buffer.h"

#include <cstddef>
#include <utility>

namespace dbf {

// A read-only mapping of a file that another program may cut shorter while it is mapped: a page past the
// file's new end reads as zeros instead of stopping the program, and pulled() then says so, so that the
// reader can refuse what it read. Guards are few (1,024 at once, rows included); without a free one the
// mapping is unguarded and valid() is false.
class MappingGuard {
public:
    MappingGuard(const void* begin, size_t length);
    ~MappingGuard();
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
    bool valid() const { return m_slot >= 0; }
    bool pulled() const;

private:
    int m_slot = -1;
};

// The rows of one table, one block of bytes, with the part of a byte vector's interface the table uses.
//
// An opened table's rows are mapped from its file (copy-on-write) inside a larger reserved region: the
// pages nobody changes stay the file's own pages in the page cache, no copy is made at the open, and rows
// appended later continue after the file's bytes without moving. A page that is changed in memory becomes
// the program's private copy; the file changes only through the table's own writes (memory first, then the
// same bytes to the file). Growth past the reserved region, or rows given as a buffer (a rewritten file),
// move the rows to ordinary memory.
//
// Only the pages that hold rows are ever mapped from the file, and the file must never shrink below the
// rows the store holds: a page of the mapping wholly past the end of its file cannot be touched. When the
// rows are cut shorter, the pages past them stop being the file's, so that the file may then be cut too.
class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    // The rows become these bytes, held in ordinary memory (a mapping is released).
    RowStore& operator=(ByteBuffer&& rows);

    // Maps the rows from the file: `bytes` bytes from `offset`, with room to append `room` bytes more in
    // place. False (and the store left empty) when the file cannot be mapped; the caller then reads it.
    bool map(int fd, size_t offset, size_t bytes, size_t room);
    bool mapped() const { return m_base != nullptr; }
    // Whether a page mapped from the file was gone when it was read (another program cut the file
    // shorter): it then reads as zeros instead of stopping the program, and the rows are not to be trusted.
    bool pulled() const;
    // Gives the pages read from the file back to the page cache when no row has been changed, written or
    // added since the mapping (the rows read the same afterwards, from the file's pages).
    void releaseUnchanged();
    // The same for the pages wholly inside the row bytes [from, to).
    void releaseUnchanged(size_t from, size_t to);

    const char* data() const { return m_base ? m_base + m_offset : m_heap.data(); }
    char* data() {
        m_changed = true;
        return m_base ? m_base + m_offset : m_heap.data();
    }
    size_t size() const { return m_base ? m_size : m_heap.size(); }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return m_base ? m_regionSize - m_offset : m_heap.capacity(); }
    const char& operator[](size_t i) const { return data()[i]; }
    char& operator[](size_t i) { return data()[i]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    char* begin() { return data(); }
    char* end() { return data() + size(); }

    // New bytes are left as they come (not cleared), as with the table's byte buffers.
    void resize(size_t size);
    void reserve(size_t capacity);
    // Appends [first, last); `at` must be end() (rows are only ever added at the end).
    void insert(const char* at, const char* first, const char* last);
    void swap(RowStore& other) noexcept {
        std::swap(m_base, other.m_base);
        std::swap(m_regionSize, other.m_regionSize);
        std::swap(m_fileMapped, other.m_fileMapped);
        std::swap(m_offset, other.m_offset);
        std::swap(m_size, other.m_size);
        std::swap(m_changed, other.m_changed);
        std::swap(m_slot, other.m_slot);
        std::swap(m_pulled, other.m_pulled);
        m_heap.swap(other.m_heap);
    }

private:
    void release();
    void growTo(size_t capacity); // moves the rows into ordinary memory with at least that capacity
    void dropFilePagesFrom(size_t rowEnd);

    // Mapped: the region starts at the file's first byte, the rows at m_offset.
    char* m_base = nullptr;
    size_t m_regionSize = 0;
    size_t m_fileMapped = 0; // the region's first bytes that are the file's pages
    size_t m_offset = 0;
    size_t m_size = 0;
    bool m_changed = false;
    int m_slot = -1;       // the mapping's entry among those the bus error handler knows
    bool m_pulled = false; // a page of an earlier mapping was pulled away
    // Not mapped: the rows in ordinary memory.
    ByteBuffer m_heap;
};

} // namespace dbf
