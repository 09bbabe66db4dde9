#pragma once

#include <cstddef>
#include <cstdint>

namespace dbf {

// A fast 64-bit hash of bytes, for telling whether a table's rows are still the ones an index file was
// written from. Not cryptographic; chained calls (the previous result as `seed`) hash several pieces.
uint64_t fingerprint(const char* data, size_t size, uint64_t seed = 0);

} // namespace dbf
