#include "rowstore.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace dbf {

namespace {

size_t pageSize() {
    static const size_t size = [] {
        const long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? size_t(s) : size_t(4096);
    }();
    return size;
}

size_t roundUp(size_t n, size_t page) {
    return (n + page - 1) / page * page;
}

// Fresh zero pages, charged only once they are written.
void* anonymous(void* at, size_t size) {
    return ::mmap(at, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (at ? MAP_FIXED : 0),
                  -1, 0);
}

} // namespace

RowStore::~RowStore() {
    release();
}

void RowStore::release() {
    if (m_base)
        ::munmap(m_base, m_regionSize);
    m_base = nullptr;
    m_regionSize = m_fileMapped = m_offset = m_size = 0;
}

RowStore& RowStore::operator=(ByteBuffer&& rows) {
    release();
    m_heap = std::move(rows);
    m_changed = true;
    return *this;
}

bool RowStore::map(int fd, size_t offset, size_t bytes, size_t room) {
    release();
    m_heap = ByteBuffer();
    const size_t page = pageSize();
    // Only the pages that hold rows come from the file: none of them lies past its end.
    const size_t fileMapped = roundUp(offset + bytes, page);
    const size_t region = roundUp(offset + bytes + std::max<size_t>(room, 1), page);
    void* base = anonymous(nullptr, region);
    if (base == MAP_FAILED)
        return false;
    if (fileMapped > 0 &&
        ::mmap(base, fileMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        ::munmap(base, region);
        return false;
    }
    m_base = static_cast<char*>(base);
    m_regionSize = region;
    m_fileMapped = fileMapped;
    m_offset = offset;
    m_size = bytes;
    m_changed = false;
    return true;
}

void RowStore::releaseUnchanged() {
    if (m_base && !m_changed && m_fileMapped > 0)
        ::madvise(m_base, m_fileMapped, MADV_DONTNEED);
}

void RowStore::releaseUnchanged(size_t from, size_t to) {
    if (!m_base || m_changed)
        return;
    const size_t page = pageSize();
    const size_t first = roundUp(m_offset + from, page);
    const size_t last = std::min(m_fileMapped, (m_offset + std::min(to, m_size)) / page * page);
    if (first < last)
        ::madvise(m_base + first, last - first, MADV_DONTNEED);
}

void RowStore::growTo(size_t capacity) {
    ByteBuffer rows;
    rows.reserve(capacity);
    rows.insert(rows.end(), m_base + m_offset, m_base + m_offset + m_size);
    release();
    m_heap = std::move(rows);
    m_changed = true;
}

// The pages wholly past `rowEnd` (a position in the region) stop being the file's: the file may be cut
// to the rows now, and rows added later land in fresh pages.
void RowStore::dropFilePagesFrom(size_t rowEnd) {
    const size_t boundary = roundUp(rowEnd, pageSize());
    if (boundary >= m_fileMapped)
        return;
    if (anonymous(m_base + boundary, m_fileMapped - boundary) == MAP_FAILED) {
        // The range may be unmapped now; the rows below it are whole and move to ordinary memory.
        growTo(capacity());
        return;
    }
    m_fileMapped = boundary;
}

void RowStore::resize(size_t size) {
    if (!m_base) {
        m_heap.resize(size);
        return;
    }
    if (size > capacity()) {
        growTo(std::max(size, capacity() + capacity() / 2));
        m_heap.resize(size);
        return;
    }
    const bool shorter = size < m_size;
    m_size = size;
    if (shorter)
        dropFilePagesFrom(m_offset + size);
}

void RowStore::reserve(size_t capacity) {
    if (!m_base)
        m_heap.reserve(capacity);
    else if (capacity > this->capacity())
        growTo(capacity);
}

void RowStore::insert(const char* at, const char* first, const char* last) {
    assert(at == static_cast<const RowStore*>(this)->end());
    (void)at;
    const size_t n = size_t(last - first);
    m_changed = true;
    if (!m_base) {
        m_heap.insert(m_heap.end(), first, last);
        return;
    }
    if (m_size + n > capacity()) {
        // Built apart first: the bytes to add may lie in the rows themselves.
        ByteBuffer rows;
        rows.reserve(std::max(m_size + n, capacity() + capacity() / 2));
        rows.insert(rows.end(), m_base + m_offset, m_base + m_offset + m_size);
        rows.insert(rows.end(), first, last);
        release();
        m_heap = std::move(rows);
        return;
    }
    std::memcpy(m_base + m_offset + m_size, first, n);
    m_size += n;
}

} // namespace dbf
