/*
 * Decides whether a table's header can be trusted for writing by checking the lengths it states
 * against its own field descriptors and against the file's size. headerDisagreement finds where
 * the descriptors really end, then checks the header length and record length against that point.
 * sizeDisagreement checks the record count and the bytes after the rows against the file size.
 * tableDisagreement runs the size check only when the header check finds nothing, so the first
 * reason found is the one returned.
 */
#include "headercheck.h"

namespace dbf {

namespace {

// Only two bytes are tested: the name's first byte must be an uppercase letter or underscore, and
// the type byte an uppercase letter or '0', '@' or '+'. The caller passes a whole descriptor, so
// typeAt is in range.
bool looksLikeDescriptor(std::string_view d, size_t typeAt) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return (upper(d[0]) || d[0] == '_') &&
           (upper(d[typeAt]) || d[typeAt] == '0' || d[typeAt] == '@' || d[typeAt] == '+');
}

bool visualFoxPro(unsigned char version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

constexpr size_t kFoxProBacklink = 263;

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
    // Only the byte at each descriptor boundary is tested for 0x0D. Example: a level 3 table with
    // three descriptors finds it at 32 + 3 * 32 = 128.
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
    if (!terminated) {
        if (head.size() < h.headerLength)
            return QStringLiteral("a fejléc hossza (%1) nagyobb, mint az állomány (%2 bájt)")
                .arg(h.headerLength)
                .arg(head.size());
        return QStringLiteral("a mezőleírások végéről hiányzik a záró bájt (0x0D)");
    }
    if (end + 1 > h.headerLength)
        return QStringLiteral("a fejléc hossza (%1) kisebb, mint a mezőleírások vége (%2)")
            .arg(h.headerLength)
            .arg(end + 1);
    // Example: a terminator at 128 expects a header length of 129, or 129 + 263 = 392 for Visual
    // FoxPro.
    const size_t expected = end + 1 + (visualFoxPro(h.version) ? kFoxProBacklink : 0);
    if (h.headerLength != expected)
        return QStringLiteral("a fejléc hossza (%1) nem egyezik a mezőleírások alapján járó hosszal (%2)")
            .arg(h.headerLength)
            .arg(expected);
    // The record length against the descriptors.
    size_t plain = 1, wide = 1;
    // Both sums start at 1 for the deletion flag, and either one is accepted. Example: widths 10,
    // 8 and 1 give 20. A character field with width byte 44 and decimals byte 1 adds 44 to plain
    // but 44 + 256 = 300 to wide.
    for (size_t pos = prefix; pos + size <= end; pos += size) {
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

QString sizeDisagreement(const Header& h, uint64_t fileSize) {
    if (fileSize < h.headerLength)
        return QStringLiteral("a fejléc hossza (%1) nagyobb, mint az állomány (%2 bájt)")
            .arg(h.headerLength)
            .arg(fileSize);
    const uint64_t available = fileSize - h.headerLength;
    const uint64_t length = h.recordLength;
    // Example: header length 129, record length 20 and a 190-byte file leave 61 bytes. That is 3
    // whole rows and 1 byte over, which passes. At 195 bytes, 6 bytes over are reported as a
    // cut-short row.
    const uint64_t whole = available / length;
    if (whole < h.recordCount)
        return QStringLiteral("a fejléc szerint %1 rekordja van, de az állomány csak %2 teljes rekordot tartalmaz")
            .arg(h.recordCount)
            .arg(whole);
    // One byte after the rows is the end-of-file mark; more is a row cut short.
    if (available % length > 1)
        return QStringLiteral("az utolsó rekordja csonka (%1 bájt a %2 bájtos rekordból)")
            .arg(available % length)
            .arg(length);
    return {};
}

QString tableDisagreement(std::string_view head, const Header& header, uint64_t fileSize) {
    QString reason = headerDisagreement(head, header);
    if (reason.isEmpty())
        reason = sizeDisagreement(header, fileSize);
    return reason;
}

} // namespace dbf
