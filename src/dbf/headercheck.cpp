#include "headercheck.h"

namespace dbf {

namespace {

bool looksLikeDescriptor(std::string_view d, size_t typeAt) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return (upper(d[0]) || d[0] == '_') &&
           (upper(d[typeAt]) || d[typeAt] == '0' || d[typeAt] == '@' || d[typeAt] == '+');
}

} // namespace

QString headerDisagreement(std::string_view head, const Header& h) {
    const bool level7 = h.version == 0x04 || h.version == 0x8C;
    const size_t prefix = level7 ? 68 : 32;
    const size_t size = level7 ? 48 : 32;
    const size_t typeAt = level7 ? 32 : 11;
    const size_t widthAt = level7 ? 33 : 16;
    // Where the descriptors really end: at the 0x0D, wherever it is (the header length may lie).
    size_t end = prefix;
    bool terminated = false;
    while (end < head.size()) {
        if (head[end] == 0x0D) {
            terminated = true;
            break;
        }
        if (end + size > head.size())
            break;
        // Past the header length only what still looks like a descriptor counts (not row bytes).
        if (end >= h.headerLength && !looksLikeDescriptor(head.substr(end, size), typeAt))
            break;
        end += size;
    }
    if (terminated && end + 1 > h.headerLength)
        return QStringLiteral("a fejléc hossza (%1) kisebb, mint a mezőleírások vége (%2)")
            .arg(h.headerLength)
            .arg(end + 1);
    // The record length against the descriptors the header length holds.
    const size_t last = std::min<size_t>(terminated ? end : head.size(), h.headerLength);
    size_t plain = 1, wide = 1;
    for (size_t pos = prefix; pos + size <= last; pos += size) {
        const auto width = size_t(uint8_t(head[pos + widthAt]));
        const auto decimals = size_t(uint8_t(head[pos + widthAt + 1]));
        plain += width;
        // Clipper and FoxPro keep character widths above 255 in the decimals byte.
        wide += width + (head[pos + typeAt] == 'C' ? 256 * decimals : 0);
    }
    if (h.recordLength != plain && h.recordLength != wide)
        return QStringLiteral("a rekordhossz (%1) nem egyezik a mezők szélességének összegével (%2)")
            .arg(h.recordLength)
            .arg(plain);
    return {};
}

} // namespace dbf
