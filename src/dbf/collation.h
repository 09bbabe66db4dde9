#pragma once

#include <QStringView>
#include <array>
#include <string_view>

// Order of character keys under the dBase language driver "HUN cp852" (byte 0x22): one weight per code
// page 852 byte, compared position by position. Capitals sort before small letters and an accented letter
// right after its base (A < Á < B, O < Ó < Ö < Ő < P). The 256 weights are all different, so two keys
// with equal weights are equal bytes; index entries with equal keys follow in record number order.
namespace dbf::collation {

using Table = std::array<unsigned char, 256>;

const Table& weights();
inline unsigned char weight(unsigned char byte) {
    return weights()[byte];
}
// The byte that has the given weight (the weights are a permutation of 0..255).
unsigned char byteOf(unsigned char weight);

// Compares code page 852 bytes by weight; when one is a prefix of the other, the shorter comes first.
// Negative, zero or positive, like memcmp.
int compareKeys(std::string_view a, std::string_view b);
// The same order for text, encoded to code page 852 first (for incremental searches in grids).
int compareText(QStringView a, QStringView b);

} // namespace dbf::collation
