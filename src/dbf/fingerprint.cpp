/*
 * Hashes a byte range to 64 bits by mixing 32-byte stripes into four accumulators, folding them
 * together with the length, then absorbing the remaining 8-byte words and single bytes before a
 * final scramble.
 */
#include "fingerprint.h"

#include <bit>
#include <cstring>

namespace dbf {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;

uint64_t load64(const char* p) {
    // Reads 8 bytes as little-endian on any host, so a fingerprint stored in a file matches on
    // either byte order.
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

uint64_t round(uint64_t acc, uint64_t word) {
    return std::rotl(acc + word * kPrime2, 31) * kPrime1;
}

uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

} // namespace

uint64_t fingerprint(const char* data, size_t size, uint64_t seed) {
    // Four independent lanes over 32-byte stripes keep the multiplier busy; the tail goes 8 then 1 at a time.
    uint64_t lanes[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
    const char* p = data;
    const char* end = data + size;
    while (end - p >= 32) {
        for (int i = 0; i < 4; ++i)
            lanes[i] = round(lanes[i], load64(p + 8 * i));
        p += 32;
    }
    // For input shorter than 32 bytes the lanes still hold their seed-derived starting values; 45
    // bytes take one stripe, one 8-byte word and five single bytes.
    uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    for (const uint64_t lane : lanes)
        h = (h ^ round(0, lane)) * kPrime1 + kPrime3;
    h += uint64_t(size);
    while (end - p >= 8) {
        h = std::rotl(h ^ round(0, load64(p)), 27) * kPrime1 + kPrime3;
        p += 8;
    }
    while (p < end) {
        h = std::rotl(h ^ (uint64_t(static_cast<unsigned char>(*p)) * kPrime3), 11) * kPrime1;
        ++p;
    }
    return avalanche(h);
}

} // namespace dbf
