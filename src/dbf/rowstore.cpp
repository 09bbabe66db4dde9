#include "rowstore.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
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

// Another program may cut a mapped file shorter (a copy tool, a dBase program that ignores the lock);
// reading a page past the new end then raises SIGBUS. The handler puts a zero page in its place and notes
// it, so the read goes on and the table finds out before it writes (Table::checkFile). The ranges are kept
// in a fixed array read without locks, as a signal handler must.
struct MappedRange {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> pulled{false};
};
constexpr int kRanges = 1024;
MappedRange ranges[kRanges];
std::atomic<uintptr_t> handlerPage{4096};
struct sigaction previousBusAction {};

void onBusError(int sig, siginfo_t* info, void* context) {
    const uintptr_t at = uintptr_t(info->si_addr);
    const uintptr_t page = handlerPage.load(std::memory_order_relaxed);
    for (MappedRange& r : ranges) {
        const uintptr_t begin = r.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= r.end.load(std::memory_order_acquire))
            continue;
        void* pagePtr = reinterpret_cast<void*>(at & ~(page - 1));
        if (::mmap(pagePtr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            r.pulled.store(true, std::memory_order_release);
            return; // the read is made again, on the zero page
        }
        break;
    }
    // Not a page of ours: what was there before decides.
    if ((previousBusAction.sa_flags & SA_SIGINFO) && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(sig, info, context);
        return;
    }
    ::sigaction(SIGBUS, &previousBusAction, nullptr);
}

void installBusHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        handlerPage.store(pageSize());
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

int registerRange(const char* begin, size_t length) {
    installBusHandler();
    for (int i = 0; i < kRanges; ++i) {
        bool free = false;
        if (!ranges[i].used.compare_exchange_strong(free, true))
            continue;
        ranges[i].pulled.store(false);
        ranges[i].end.store(uintptr_t(begin) + length, std::memory_order_release);
        ranges[i].begin.store(uintptr_t(begin), std::memory_order_release);
        return i;
    }
    return -1;
}

// Frees a slot; whether a page of it was pulled away.
bool releaseRange(int slot) {
    MappedRange& r = ranges[slot];
    r.begin.store(0, std::memory_order_release);
    const bool pulled = r.pulled.load();
    r.end.store(0);
    r.pulled.store(false);
    r.used.store(false, std::memory_order_release);
    return pulled;
}

} // namespace

MappingGuard::MappingGuard(const void* begin, size_t length) {
    if (length > 0)
        m_slot = registerRange(static_cast<const char*>(begin), length);
}

MappingGuard::~MappingGuard() {
    if (m_slot >= 0)
        releaseRange(m_slot);
}

bool MappingGuard::pulled() const {
    return m_slot >= 0 && ranges[m_slot].pulled.load(std::memory_order_acquire);
}

RowStore::~RowStore() {
    release();
}

bool RowStore::pulled() const {
    return m_pulled || (m_slot >= 0 && ranges[m_slot].pulled.load(std::memory_order_acquire));
}

void RowStore::release() {
    if (m_slot >= 0) {
        m_pulled = releaseRange(m_slot) || m_pulled;
        m_slot = -1;
    }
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
    // Without an entry for the bus error handler the rows are read instead: a mapping it does not know
    // could stop the program.
    const int slot = fileMapped > 0 ? registerRange(static_cast<char*>(base), fileMapped) : -1;
    if (fileMapped > 0 &&
        (slot < 0 || ::mmap(base, fileMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED)) {
        if (slot >= 0) {
            ranges[slot].begin.store(0);
            ranges[slot].end.store(0);
            ranges[slot].used.store(false);
        }
        ::munmap(base, region);
        return false;
    }
    m_slot = slot;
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
    if (m_slot >= 0)
        ranges[m_slot].end.store(uintptr_t(m_base) + boundary, std::memory_order_release);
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
