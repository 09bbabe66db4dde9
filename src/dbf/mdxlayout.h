#pragma once

#include <QDate>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

// The .mdx layout shared by the writer, the reader and the changes in place (docs/mdx-format.md).
namespace dbf::mdx::layout {

inline constexpr uint32_t kPageSize = 512; // pointers in the file count 512-byte pages
inline constexpr uint32_t kPagesPerBlock = 2;
inline constexpr uint32_t kBlockSize = kPageSize * kPagesPerBlock;
inline constexpr uint32_t kHeaderPages = 4; // file header and tag table: 2048 bytes
inline constexpr uint32_t kHeaderSize = kHeaderPages * kPageSize;
inline constexpr uint32_t kNodeHeader = 8; // key count, previous node

// File header.
inline constexpr size_t kPageCountOffset = 32;
inline constexpr size_t kUpdateDateOffset = 44;

// Tag header.
inline constexpr size_t kPagesUsedOffset = 4;
inline constexpr size_t kHasKeysOffset = 246;
inline constexpr size_t kFirstLeafOffset = 248;
inline constexpr size_t kLastLeafOffset = 252;

inline void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

inline uint32_t get32(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Date keys are IEEE doubles in the file's (little-endian) byte order, whatever the host's.
inline void putDouble(char* p, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        p[i] = char((bits >> (8 * i)) & 0xFF);
}

inline void putDate(char* p, const QDate& date) {
    p[0] = char(std::clamp(date.year() - 1900, 0, 255));
    p[1] = char(date.month());
    p[2] = char(date.day());
}

} // namespace dbf::mdx::layout
