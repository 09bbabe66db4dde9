/*
 * Orders dBASE keys by the language driver's byte weights. kWeights gives each byte a distinct
 * weight, kBytes is its inverse, and both are built at compile time. compareKeys compares keys
 * byte by byte by weight. compareText encodes two strings to code page 852 first and then compares
 * them the same way.
 */
#include "collation.h"

#include "codepage852.h"

#include <algorithm>

namespace dbf::collation {

namespace {

// Weight of each byte 0x00..0xFF, as the language driver defines them.
constexpr Table kWeights = {
    0,   178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, // 0x00
    193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, // 0x10
    1,   162, 172, 168, 169, 155, 167, 174, 144, 145, 156, 153, 158, 154, 157, 163, // 0x20
    2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  160, 159, 150, 152, 151, 161, // 0x30
    166, 12,  18,  19,  23,  26,  31,  32,  33,  34,  38,  39,  40,  44,  45,  48,  // 0x40
    53,  54,  55,  58,  62,  65,  70,  71,  72,  73,  75,  146, 164, 147, 175, 177, // 0x50
    173, 79,  85,  86,  90,  93,  98,  99,  100, 101, 104, 105, 106, 109, 110, 113, // 0x60
    118, 119, 120, 123, 127, 130, 135, 136, 137, 138, 140, 148, 165, 149, 176, 209, // 0x70
    20,  133, 97,  82,  80,  131, 89,  87,  107, 94,  52,  117, 102, 78,  13,  22,  // 0x80
    30,  43,  36,  114, 116, 42,  108, 61,  126, 51,  68,  64,  129, 41,  170, 88,  // 0x90
    84,  103, 115, 132, 14,  81,  77,  142, 28,  95,  210, 143, 21,  124, 211, 212, // 0xA0
    213, 214, 215, 216, 217, 17,  15,  29,  59,  218, 219, 220, 221, 76,  141, 222, // 0xB0
    223, 224, 225, 226, 227, 228, 16,  83,  229, 230, 231, 232, 233, 234, 235, 236, // 0xC0
    91,  24,  25,  27,  92,  47,  37,  35,  96,  237, 238, 239, 240, 63,  66,  241, // 0xD0
    50,  171, 49,  46,  112, 111, 60,  125, 57,  67,  122, 69,  139, 74,  128, 242, // 0xE0
    243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 134, 56,  121, 254, 255, // 0xF0
};

// For each byte b with weight w, the inverse gets kBytes[w] = b; this only covers every weight
// because kWeights is a permutation.
constexpr Table invert(const Table& w) {
    Table inverse{};
    for (size_t b = 0; b < w.size(); ++b)
        inverse[w[b]] = static_cast<unsigned char>(b);
    return inverse;
}

constexpr Table kBytes = invert(kWeights);

constexpr bool isPermutation(const Table& w) {
    std::array<bool, 256> seen{};
    for (const unsigned char v : w) {
        if (seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
// If the table ever repeats a weight, the build fails here, so byteOf can always undo a weight.
static_assert(isPermutation(kWeights), "every byte needs a weight of its own");

} // namespace

const Table& weights() {
    return kWeights;
}

unsigned char byteOf(unsigned char weight) {
    return kBytes[weight];
}

int compareKeys(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char wa = kWeights[static_cast<unsigned char>(a[i])];
        const unsigned char wb = kWeights[static_cast<unsigned char>(b[i])];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // A key that is a prefix of the other sorts first: "AB" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareText(QStringView a, QStringView b) {
    // Characters outside the code page both encode as '?', so two different ones compare as equal.
    return compareKeys(cp852::encode(a), cp852::encode(b));
}

} // namespace dbf::collation
