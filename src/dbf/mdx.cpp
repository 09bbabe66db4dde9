// The .mdx writer and reader. They stay in this one file, longer than the engine's other files: the
// layout's offsets, limits and byte helpers (tag table, stamp, BCD keys) are private to it, so that a change
// of the layout is one change here and nothing else can come to depend on them; what the live file needs of
// the layout is in mdxlayout.h.

#include "mdx.h"

#include "buffer.h"
#include "durable.h"
#include "error.h"
#include "mdxlayout.h"
#include "oserror.h"
#include "rowstore.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Layout and every choice made here are described in docs/mdx-format.md.
namespace dbf::mdx {

namespace {

using namespace layout;

// The tag name tree's root is stored as the greater link (byte 17, see TagLinks) of slot 0, which
// begins at 512. fileHeader sets it to 1, the first tag, whenever there is at least one tag.
constexpr size_t kTagTreeRoot = 512 + 17; // slot 0 of the tag table only anchors the tag name tree
// The tag table starts at 544 = 512 + 32, so tag i (0-based) sits in slot i + 1 and slot 0 stays
// free for the tree anchor.
constexpr size_t kTagTable = 544;
constexpr size_t kTagEntrySize = 32;
constexpr int kTagSlots = 48;
// 48 slots less the anchor slot leave 47 tags, and writeBeside and parse both refuse more.
constexpr size_t kMaxTags = 47;
// A name of at most 10 bytes, copied to entry byte 4, leaves byte 14 zero, so the 11 bytes parse
// reads from there always end in a terminator.
constexpr int kMaxNameLength = 10;
constexpr int kMaxCharKey = 100;
// The 221 bytes parse reads from kExpressionOffset (24 to 244) end before kTagDateOffset (257).
// After the longest expression, the writer's zeroed block still holds a terminating zero.
constexpr int kMaxExpression = 220;
// A numeric key is 12 bytes. Byte 0 holds the decimal position plus kBcdBias, and byte 1 holds the
// digit count in bits 2 to 6, bit 0 (always set by the encoder) and the sign in bit 7. Bytes 2 to
// 11 give 20 digit nibbles, which is kBcdMaxDigits.
constexpr int kBcdLength = 12;
constexpr int kDateLength = 8;
constexpr int kBcdBias = 52;
constexpr int kBcdMaxDigits = 20;

// File header: the table's language driver, and our stamp in bytes dBase leaves unused.
constexpr size_t kLanguageDriverOffset = 31;
// Stamp layout: 4 magic bytes at 48, the record count at 52, the table size as 8 bytes at 56, and
// the table date as 3 bytes, high byte first, at 64.
constexpr size_t kStampOffset = 48;
constexpr char kStampMagic[4] = {'V', 'L', 'M', 2}; // the last byte changes with the stamp's form
constexpr size_t kStampCountOffset = kStampOffset + 4;
constexpr size_t kStampSizeOffset = kStampOffset + 8;
constexpr size_t kStampDateOffset = kStampOffset + 16;

// Tag header offsets.
constexpr size_t kExpressionOffset = 24;
constexpr size_t kTagDateOffset = 257;
constexpr size_t kSingleFieldOffset = 480;

using Byte = unsigned char;

// Little-endian, and only the low 16 bits of `v` are kept, so callers pass values that fit.
void put16(char* p, uint32_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

uint32_t get16(const char* p) {
    auto b = reinterpret_cast<const Byte*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}

// Assembles 8 little-endian bytes into a double's bit pattern, starting from byte 7 so that byte
// ends in the top bits. readEntries uses it for date keys.
double getDouble(const char* p) {
    auto b = reinterpret_cast<const Byte*>(p);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[i];
    return std::bit_cast<double>(bits);
}

// Names and expressions are plain ASCII in dBase; other bytes are shown as U+FFFD rather than guessed.
QString asciiText(const char* p, size_t maxLength) {
    // Stops at the first zero byte or after maxLength bytes, whichever comes first, so a field
    // without a terminator is still bounded.
    QString text;
    for (size_t i = 0; i < maxLength && p[i] != '\0'; ++i) {
        const auto b = Byte(p[i]);
        text.append(b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter));
    }
    return text;
}

// Example: 0.1 gives "1e-01", digits "1" and position 0, so byte 0 is 52, byte 1 is (1 << 2) | 1 =
// 0x05 and byte 2 is 0x10. -12.5 gives "1.25e+01", digits "125" and position 2, so byte 1 is 0x8D
// and bytes 2 and 3 are 0x12 and 0x50.
void encodeBcdTo(double value, char* out) {
    // The digit loop ORs nibbles into place, so the key is cleared first, and any unused tail
    // stays zero.
    std::memset(out, 0, kBcdLength);
    if (!std::isfinite(value))
        throw Error(QStringLiteral("Cannot store %1 as a numeric index key").arg(value));
    // Zero has no digits: count 0 with the bias alone as position. decodeBcd turns this back into
    // 0.0 without reading digits.
    if (value == 0) {
        out[0] = char(kBcdBias);
        out[1] = 0x01;
        return;
    }
    // Shortest round-trip digits, so 0.1 stays "1" and not 0.1000000000000000055...
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    const char* end = res.ptr;
    // The mantissa is the text before 'e', such as "1.25" in "1.25e+01"; the loop below drops its
    // point.
    const char* e = std::find(static_cast<const char*>(text), end, 'e');
    std::string digits;
    for (const char* p = text; p != e; ++p) {
        if (*p != '.')
            digits.push_back(*p);
    }
    // At least one digit is kept, so the "1" of 1e+02 stays.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const char* expText = e + 1;
    // from_chars does not accept a leading '+', so it is skipped; a '-' is read as usual.
    if (expText != end && *expText == '+')
        ++expText;
    int exponent = 0;
    std::from_chars(expText, end, exponent);

    // value = 0.d1d2d3... * 10^position
    const int position = exponent + 1;
    // Byte 0 must hold position + kBcdBias as an unsigned byte. Doubles reach positions from about
    // -323 to 309, so the smallest and largest magnitudes are refused.
    if (position + kBcdBias < 0 || position + kBcdBias > 255)
        throw Error(QStringLiteral("Cannot store %1 as a numeric index key: out of range").arg(value));
    // Whole-number digits are all stored (100 has three digits), trailing fraction zeros are not.
    const int count = std::min(std::max(int(digits.size()), position), kBcdMaxDigits);
    out[0] = char(position + kBcdBias);
    out[1] = char((count << 2) | 0x01 | (value < 0 ? 0x80 : 0));
    // Digit i goes into the high nibble of byte 2 + i/2 when i is even and into the low nibble
    // when it is odd. Positions past the significant digits get 0.
    for (int i = 0; i < count; ++i) {
        const int digit = size_t(i) < digits.size() ? digits[size_t(i)] - '0' : 0;
        out[2 + i / 2] = char(Byte(out[2 + i / 2]) | (i % 2 == 0 ? digit << 4 : digit));
    }
}

// Holds everything writeBeside needs to lay out one tag before writing it: the checked name and
// expression, the item sizes and the shape of a B-tree holding all entries. `data` points into the
// caller's vector, which must outlive the plan.
struct TagPlan {
    const TagData* data = nullptr;
    std::string name;
    std::string expression;
    KeyType type = KeyType::Character;
    uint32_t keyLength = 0;
    uint32_t itemLength = 0;
    uint32_t keysPerNode = 0;
    std::vector<uint32_t> levels; // node counts, leaves first, root last
    uint32_t nodeCount = 0;
    // The first page of the tag's header block. writeBeside sets it tag after tag, from the pages
    // of the tags before.
    uint32_t headerPage = 0;

    // The tag's nodes follow its header block in the order writeTag emits them.
    uint32_t firstNodePage() const { return headerPage + kPagesPerBlock; }
    // The root is the node written last: with 37 nodes it lies 36 blocks after the first node.
    uint32_t rootPage() const { return firstNodePage() + (nodeCount - 1) * kPagesPerBlock; }
    // The header block is counted too, so the next tag can start right after this one.
    uint32_t pageCount() const { return (1 + nodeCount) * kPagesPerBlock; }
};

// Rounds up: ceilDiv(1000, 30) is 34.
uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// Items spread evenly over nodes, so every node but a lone root is at least half full.
uint32_t share(uint64_t total, uint64_t nodes, uint64_t index) {
    // 10 items over 3 nodes gives 4, 3 and 3, because the remainder of 1 goes to the first node.
    return uint32_t(total / nodes + (index < total % nodes ? 1 : 0));
}
uint64_t shareStart(uint64_t total, uint64_t nodes, uint64_t index) {
    // Node `index` starts after the shares before it: for 10 items over 3 nodes the starts are 0,
    // 4 and 7.
    return index * (total / nodes) + std::min(index, total % nodes);
}

// Validates one tag definition and works out its item size, keys per node and tree shape. Every
// violation throws an Error naming the tag before any file is created.
TagPlan planTag(const TagData& tag) {
    const TagDefinition& def = tag.definition;
    TagPlan plan;
    plan.data = &tag;

    // The name is uppercased before these checks and before writeBeside compares names, so "name"
    // and "NAME" are the same tag.
    const QString name = def.name.toUpper();
    if (name.isEmpty() || name.size() > kMaxNameLength)
        throw Error(
            QStringLiteral("Index tag name \"%1\" must have 1 to %2 characters").arg(def.name).arg(kMaxNameLength));
    for (QChar c : name) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            throw Error(
                QStringLiteral("Index tag name \"%1\" may hold only letters A-Z, digits and '_'").arg(def.name));
    }
    plan.name = name.toStdString();

    // The QString length equals the byte length only because the loop below refuses anything
    // outside 0x20 to 0x7E.
    if (def.expression.isEmpty() || def.expression.size() > kMaxExpression)
        throw Error(QStringLiteral("Key expression of index tag %1 must have 1 to %2 characters")
                        .arg(name)
                        .arg(kMaxExpression));
    for (QChar c : def.expression) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            throw Error(QStringLiteral("Key expression of index tag %1 may hold only ASCII characters").arg(name));
    }
    plan.expression = def.expression.toStdString();

    plan.type = def.keyType;
    switch (def.keyType) {
    case KeyType::Character:
        if (def.keyLength < 1 || def.keyLength > kMaxCharKey)
            throw Error(QStringLiteral("Key length of index tag %1 must be 1 to %2 bytes, not %3")
                            .arg(name)
                            .arg(kMaxCharKey)
                            .arg(def.keyLength));
        plan.keyLength = uint32_t(def.keyLength);
        break;
    // The format fixes these lengths, whatever the caller's expression reports.
    case KeyType::Numeric:
        plan.keyLength = kBcdLength;
        break;
    case KeyType::Date:
        plan.keyLength = kDateLength;
        break;
    default:
        throw Error(QStringLiteral("Index tag %1 has an unknown key type").arg(name));
    }
    // An item is the record number plus the key, rounded up to a multiple of 4: a 10-byte key
    // gives 16, a numeric key 16 and a date key 12.
    plan.itemLength = (plan.keyLength + 4 + 3) / 4 * 4;
    // The 4 bytes held back leave room for the pointer after the last item, which is 0 in a leaf
    // and the last child's page in a branch.
    plan.keysPerNode = (kBlockSize - kNodeHeader - 4) / plan.itemLength;

    // Even an empty tag has its (empty) root leaf.
    uint64_t nodes = std::max<uint64_t>(1, ceilDiv(tag.entries.size(), plan.keysPerNode));
    uint64_t total = nodes;
    plan.levels.push_back(uint32_t(nodes));
    while (nodes > 1) {
        // A branch with k keys has k + 1 children, hence the divisor.
        nodes = ceilDiv(nodes, plan.keysPerNode + 1);
        plan.levels.push_back(uint32_t(nodes));
        total += nodes;
    }
    // Page numbers are 32-bit, so the node count times kPagesPerBlock must fit in them.
    if (total > std::numeric_limits<uint32_t>::max() / kPagesPerBlock)
        throw Error(QStringLiteral("Index tag %1 is too large for an .mdx file").arg(name));
    plan.nodeCount = uint32_t(total);
    return plan;
}

// A binary search tree of the tag names, threaded through the tag table: bytes 16 (less), 17 (greater or
// equal) and 18 (parent) hold 1-based tag numbers.
struct TagLinks {
    Byte less = 0;
    Byte greater = 0;
    Byte parent = 0;
};

// Inserts the tags in the given order, so the first tag is the root and each later one descends by
// bytewise name comparison. Duplicates were refused earlier, so the greater-or-equal side only
// receives greater names. Tags B, A, C make A the less child of B and C its greater child, both
// with parent 1.
std::vector<TagLinks> nameTree(const std::vector<TagPlan>& plans) {
    std::vector<TagLinks> links(plans.size());
    for (size_t i = 1; i < plans.size(); ++i) {
        size_t at = 0;
        for (;;) {
            Byte& next = plans[i].name < plans[at].name ? links[at].less : links[at].greater;
            if (next == 0) {
                // Links are 1-based, so 0 means "no link", and with at most 47 tags a number fits
                // in a byte.
                next = Byte(i + 1);
                links[i].parent = Byte(at + 1);
                break;
            }
            at = next - 1;
        }
    }
    return links;
}

// The low 32 bits go first, then the high 32 bits, the order get64 reads them back in.
void put64(char* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

uint64_t get64(const char* p) {
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

} // namespace

// Writes the stamp that Reader::stamp reads back; the date's three bytes are stored high byte
// first.
void putStamp(char* header, const Stamp& stamp) {
    std::memcpy(header + kStampOffset, kStampMagic, sizeof kStampMagic);
    put32(header + kStampCountOffset, stamp.recordCount);
    put64(header + kStampSizeOffset, stamp.tableSize);
    header[kStampDateOffset] = char(stamp.tableDate >> 16);
    header[kStampDateOffset + 1] = char(stamp.tableDate >> 8);
    header[kStampDateOffset + 2] = char(stamp.tableDate);
}

namespace {

// Builds the zeroed file header and tag table (kHeaderSize bytes) for the plans. It sets every
// field parse checks: version 2, block geometry, entry size and tag count.
std::vector<char> fileHeader(const FileOptions& options, const std::vector<TagPlan>& plans, uint32_t totalPages,
                             const QDate& today) {
    std::vector<char> h(kHeaderSize, 0);
    h[0] = 2;
    putDate(&h[1], today);
    // storedTableName yields at most 16 ASCII characters, so the copy fits bytes 4 to 19, before
    // the block geometry at 20.
    const QByteArray base = storedTableName(options.tableName).toLatin1();
    std::memcpy(&h[4], base.constData(), size_t(base.size()));
    put16(&h[20], kPagesPerBlock);
    put16(&h[22], kBlockSize);
    h[24] = 1; // production index
    h[25] = char(kTagSlots);
    put16(&h[26], kTagEntrySize);
    put16(&h[28], uint32_t(plans.size()));
    h[30] = char(plans.size() + 1); // next tag number, as dBase-compatible writers keep it
    // dBase readers refuse an index whose language driver differs from the table's.
    h[kLanguageDriverOffset] = char(options.languageDriver);
    put32(&h[kPageCountOffset], totalPages);
    // 36: first page of the free list, 40: free blocks: none in a freshly written file.
    putDate(&h[44], today);
    if (options.stamp)
        putStamp(h.data(), *options.stamp);

    // With no tags the tree anchor stays 0.
    if (!plans.empty())
        h[kTagTreeRoot] = 1;
    const std::vector<TagLinks> links = nameTree(plans);
    for (size_t i = 0; i < plans.size(); ++i) {
        char* e = &h[kTagTable + i * kTagEntrySize];
        put32(e, plans[i].headerPage);
        // The name has at most 10 bytes; the rest of bytes 4 to 14 stays zero from the vector's
        // initialisation.
        std::memcpy(e + 4, plans[i].name.data(), plans[i].name.size());
        e[15] = 0x10;
        e[16] = char(links[i].less);
        e[17] = char(links[i].greater);
        e[18] = char(links[i].parent);
        e[19] = 0x02;
        e[20] = char(plans[i].type);
    }
    return h;
}

// True for a bare field name such as "AMOUNT". Any operator or call, as in "NAME+CITY", makes it
// false.
bool isSingleField(const std::string& expression) {
    return std::all_of(expression.begin(), expression.end(), [](char c) { return std::isalnum(Byte(c)) || c == '_'; });
}

// Fills the keyLength bytes that follow an item's record number.
void encodeKey(const TagPlan& plan, const TagData::Entry& entry, char* out) {
    switch (plan.type) {
    case KeyType::Character:
        // Character keys are never cut: a longer key is an error, and a shorter one is padded with
        // spaces to the full length.
        if (entry.key.size() > plan.keyLength)
            throw Error(QStringLiteral("Key of record %1 in index tag %2 is longer than %3 bytes")
                            .arg(entry.recno)
                            .arg(QString::fromStdString(plan.name))
                            .arg(plan.keyLength));
        std::memcpy(out, entry.key.data(), entry.key.size());
        std::memset(out + entry.key.size(), ' ', plan.keyLength - entry.key.size());
        break;
    case KeyType::Numeric:
        encodeBcdTo(entry.value, out);
        break;
    case KeyType::Date:
        putDouble(out, entry.value);
        break;
    }
}

// Hands out zeroed blocks and writes them in batches, so memory stays small however large a tag is.
class BlockWriter {
public:
    // `path` is held by reference and must outlive the writer. The buffer holds 256 blocks.
    BlockWriter(int fd, const QString& path) : m_fd(fd), m_path(path), m_buffer(kBatch * kBlockSize) {}

    // The pointer stays valid only until the batch is written, that is, until flush(), write() or
    // the next() call after the batch fills. The block comes zeroed, which unused fields and the
    // leaf marker rely on.
    char* next() {
        if (m_used == kBatch)
            flush();
        char* block = m_buffer.data() + m_used * kBlockSize;
        std::memset(block, 0, kBlockSize);
        ++m_used;
        return block;
    }

    // Pending blocks go out first, so the file's bytes follow the order of the next() and write()
    // calls, starting at offset 0.
    void write(const char* data, size_t size) {
        flush();
        durable::writeAt(m_fd, data, size, m_offset, m_path);
        m_offset += off_t(size);
    }

    void flush() {
        // m_used is reset before write(), which itself calls flush(). With nothing pending, that
        // inner call does nothing and the recursion ends.
        const size_t size = m_used * kBlockSize;
        m_used = 0;
        if (size > 0)
            write(m_buffer.data(), size);
    }

private:
    static constexpr size_t kBatch = 256;
    int m_fd;
    const QString& m_path;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    off_t m_offset = 0;
};

// The tag header block followed by the B-tree nodes: leaves first, then each branch level, root last.
void writeTag(const TagPlan& plan, const QDate& today, BlockWriter& out) {
    // Entries are written in the order given, so the tree is in key order only when
    // plan.data->entries already are.
    const auto& entries = plan.data->entries;
    const uint32_t leafCount = plan.levels.front();

    // `h` is filled completely before the next call to out.next() can flush it.
    char* h = out.next();
    put32(h, plan.rootPage());
    // The size of the tree in pages, without the header block.
    put32(h + 4, plan.nodeCount * kPagesPerBlock);
    h[8] = 0x10;
    h[9] = char(plan.type);
    h[11] = 0x1B;
    put16(h + 12, plan.keyLength);
    put16(h + 14, plan.keysPerNode);
    put16(h + 16, plan.type == KeyType::Date ? 1 : 0);
    put16(h + 18, plan.itemLength);
    h[20] = 1; // revision counter
    std::memcpy(h + kExpressionOffset, plan.expression.data(), plan.expression.size());
    // 0 for a tag without entries, whose root is a single empty leaf.
    h[kHasKeysOffset] = entries.empty() ? 0 : 1;
    put32(h + kFirstLeafOffset, plan.firstNodePage());
    // Leaves are written first and next to each other, so the last leaf lies leafCount - 1 blocks
    // after the first node.
    put32(h + kLastLeafOffset, plan.firstNodePage() + (leafCount - 1) * kPagesPerBlock);
    putDate(h + kTagDateOffset, today);
    h[kSingleFieldOffset] = isSingleField(plan.expression) ? 1 : 0;

    // Last key of every node of the level just written, to become its parent's separator.
    std::vector<char> lastKeys(size_t(leafCount) * plan.keyLength);
    std::vector<char> nextLastKeys;
    uint32_t levelFirstPage = plan.firstNodePage();

    for (uint32_t j = 0; j < leafCount; ++j) {
        char* node = out.next();
        const uint32_t count = share(entries.size(), leafCount, j);
        const uint64_t first = shareStart(entries.size(), leafCount, j);
        put32(node, count);
        // The page of the previous node on the same level, or 0 for the first. levelFirstPage is
        // this level's first page, here and in the branch loop.
        put32(node + 4, j == 0 ? 0 : levelFirstPage + (j - 1) * kPagesPerBlock);
        for (uint32_t i = 0; i < count; ++i) {
            const TagData::Entry& entry = entries[first + i];
            // An entry with record number 0 is refused before anything of it is stored.
            if (entry.recno == 0)
                throw Error(
                    QStringLiteral("Index tag %1 holds record number 0").arg(QString::fromStdString(plan.name)));
            char* item = node + kNodeHeader + i * plan.itemLength;
            put32(item, entry.recno);
            encodeKey(plan, entry, item + 4);
        }
        if (count > 0) {
            // Keeps the leaf's last key, which becomes the separator for this leaf in its parent.
            std::memcpy(&lastKeys[size_t(j) * plan.keyLength], node + kNodeHeader + (count - 1) * plan.itemLength + 4,
                        plan.keyLength);
        }
        // The pointer after a leaf's last key stays 0: that is what marks it as a leaf.
    }

    // Each pass builds the next level up from the level just written. Levels are contiguous, so
    // this level begins `children` blocks after the previous one.
    for (size_t level = 1; level < plan.levels.size(); ++level) {
        const uint32_t children = plan.levels[level - 1];
        const uint32_t nodes = plan.levels[level];
        const uint32_t childFirstPage = levelFirstPage;
        levelFirstPage += children * kPagesPerBlock;
        nextLastKeys.assign(size_t(nodes) * plan.keyLength, 0);
        for (uint32_t j = 0; j < nodes; ++j) {
            char* node = out.next();
            const uint32_t count = share(children, nodes, j);
            // Children are spread like the items of the leaves: 34 leaves over 2 branches give 17
            // each, starting at children 0 and 17.
            const uint32_t first = uint32_t(shareStart(children, nodes, j));
            // count children, count - 1 separating keys: the last child's pointer stands alone.
            put32(node, count - 1);
            put32(node + 4, j == 0 ? 0 : levelFirstPage + (j - 1) * kPagesPerBlock);
            for (uint32_t i = 0; i < count; ++i) {
                char* item = node + kNodeHeader + i * plan.itemLength;
                // Item i points to child first + i. Each child's last key follows it as separator,
                // except after the last child.
                put32(item, childFirstPage + (first + i) * kPagesPerBlock);
                if (i + 1 < count)
                    std::memcpy(item + 4, &lastKeys[size_t(first + i) * plan.keyLength], plan.keyLength);
            }
            // A branch's last key is its last child's last key, the greatest of its subtree, and
            // becomes its separator one level up.
            std::memcpy(&nextLastKeys[size_t(j) * plan.keyLength],
                        &lastKeys[size_t(first + count - 1) * plan.keyLength], plan.keyLength);
        }
        // swap reuses both buffers: the level just built supplies the separators for the next
        // pass.
        lastKeys.swap(nextLastKeys);
    }
}

// Where the reader's bytes come from: the caller's memory, or a file read piece by piece, so that the
// tag definitions cost the header pages only and a tag's tree is read when it is asked for.
class Source {
public:
    // A null `data` counts as an empty source, whatever `size` says. The bytes are not copied, so
    // they must outlive the Source.
    Source(const char* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    // Opens the file read-only and takes the size from fstat, keeping the descriptor for preads or
    // a mapping. On failure errno is turned into text before close can change it.
    explicit Source(const QString& path) : m_path(path) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            const QString reason = osErrorText(errno);
            if (m_fd >= 0)
                ::close(m_fd);
            throw Error(QStringLiteral("A(z) %1 indexállomány nem nyitható meg: %2").arg(path, reason));
        }
        m_size = size_t(st.st_size);
    }
    ~Source() {
        // The guard is dropped before the mapping it watches is unmapped.
        m_guard.reset();
        if (m_mapped)
            ::munmap(m_mapped, m_size);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    size_t size() const { return m_size; }

    // `length` bytes at `offset`, which the caller has checked to lie inside the file.
    void read(uint64_t offset, size_t length, char* out) const {
        // Once the whole file is at hand (the caller's memory, the mapping or a full copy), reads
        // come from it; otherwise pread is used.
        if (m_data || m_mapped || !m_whole.empty()) {
            std::memcpy(out, whole() + offset, length);
            return;
        }
        size_t done = 0;
        // pread may return fewer bytes than asked, so this loops. EINTR retries, while 0 (end of
        // file reached early) or an error throws.
        while (done < length) {
            const ssize_t n = ::pread(m_fd, out + done, length - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Error(QStringLiteral("A(z) %1 indexállomány nem olvasható: %2").arg(m_path, readErrorText(n)));
            done += size_t(n);
        }
    }

    // Hands the mapped pages back to the page cache: a walked tag is not held in the process's memory.
    void releasePages() const {
        // The dropped pages of a private read-only mapping are read from the file again when next
        // touched, so later walks still work.
        if (m_mapped)
            ::madvise(m_mapped, m_size, MADV_DONTNEED);
    }

    // The whole file, once it is needed: mapped (pages come from the cache, not copied), else read.
    const char* whole() const {
        if (m_data)
            return m_data;
        if (m_mapped)
            return static_cast<const char*>(m_mapped);
        // Maps the file on the first call, and reads it whole into memory if mmap fails. The
        // members are mutable so the const reader can do this.
        if (m_whole.empty() && m_size > 0) {
            void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
            if (p != MAP_FAILED) {
                m_mapped = p;
                m_guard.emplace(p, m_size);
                return static_cast<const char*>(p);
            }
            ByteBuffer bytes(m_size);
            read(0, m_size, bytes.data());
            m_whole = std::move(bytes);
        }
        return m_whole.data();
    }

    // Refuses what was read from the mapping when another program cut the file shorter meanwhile: the
    // pages past its new end read as zeros.
    void requireIntact() const {
        // withContext calls this after every read, so a result built from zero-filled pages is
        // thrown away.
        if (m_guard && m_guard->pulled())
            throw Error(
                QStringLiteral("A(z) %1 indexállomány nem olvasható: egy másik program megrövidítette").arg(m_path));
    }

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
    QString m_path;
    int m_fd = -1;
    mutable void* m_mapped = nullptr;
    mutable std::optional<MappingGuard> m_guard;
    mutable ByteBuffer m_whole;
};

// Tag fields taken from the tag table and from the first page of the tag's header.
struct ParsedTag {
    TagDefinition definition;
    uint32_t headerPage = 0;
    uint32_t rootPage = 0;
    uint32_t itemLength = 0;
    uint32_t keysPerNode = 0;
};

struct ParsedFile {
    uint32_t blockSize = 0;
    std::vector<ParsedTag> tags;
    std::vector<char> header; // the file header and tag table
};

// Reads only the header and the first page of each tag header, checking every field later code
// relies on. No tree node is read here.
ParsedFile parse(const Source& source) {
    const size_t size = source.size();
    if (size < kHeaderSize)
        throw Error(QStringLiteral("File is too short to be a dBase production index (%1 bytes)").arg(size));
    ParsedFile file;
    file.header.resize(kHeaderSize);
    source.read(0, kHeaderSize, file.header.data());
    const char* data = file.header.data();
    if (data[0] != 2)
        throw Error(
            QStringLiteral("Not a dBase IV production index: version byte is %1, expected 2").arg(int(Byte(data[0]))));
    const uint32_t pagesPerBlock = get16(data + 20);
    file.blockSize = get16(data + 22);
    // The block must be 1 to 64 whole pages; walkTag and shape bound every node by it.
    if (pagesPerBlock < 1 || pagesPerBlock > 64 || file.blockSize != pagesPerBlock * kPageSize)
        throw Error(QStringLiteral("Index block size is unreadable (%1 pages, %2 bytes)")
                        .arg(pagesPerBlock)
                        .arg(file.blockSize));
    if (Byte(data[26]) != kTagEntrySize)
        throw Error(QStringLiteral("Index tag table entries are %1 bytes long, expected %2")
                        .arg(int(Byte(data[26])))
                        .arg(kTagEntrySize));
    const uint32_t tagCount = get16(data + 28);
    if (tagCount > kMaxTags)
        throw Error(QStringLiteral("Index claims %1 tags, at most %2 are possible").arg(tagCount).arg(kMaxTags));

    char tagHeader[kPageSize]; // every field of a tag header lies in its first page
    for (uint32_t i = 0; i < tagCount; ++i) {
        const char* entry = data + kTagTable + i * kTagEntrySize;
        ParsedTag tag;
        TagDefinition& def = tag.definition;
        def.name = asciiText(entry + 4, 11).trimmed();
        if (def.name.isEmpty())
            throw Error(QStringLiteral("Index tag %1 has no name").arg(i + 1));

        // The tag header's block must lie after the file header and wholly inside the file, so
        // reading its first page cannot pass the end.
        const uint64_t headerOffset = uint64_t(get32(entry)) * kPageSize;
        if (headerOffset < kHeaderSize || headerOffset + file.blockSize > size)
            throw Error(QStringLiteral("Header of index tag %1 lies outside the file").arg(def.name));
        source.read(headerOffset, kPageSize, tagHeader);
        const char* h = tagHeader;
        tag.headerPage = get32(entry);
        tag.rootPage = get32(h);
        tag.keysPerNode = get16(h + 14);

        const char type = h[9];
        def.keyLength = int(get16(h + 12));
        // The type letter fixes the key length for numeric and date keys, so no file can make
        // decodeBcd or getDouble read past a key.
        switch (type) {
        case 'C':
            def.keyType = KeyType::Character;
            if (def.keyLength < 1 || def.keyLength > kMaxCharKey)
                throw Error(
                    QStringLiteral("Index tag %1 has an invalid key length %2").arg(def.name).arg(def.keyLength));
            break;
        case 'N':
            def.keyType = KeyType::Numeric;
            if (def.keyLength != kBcdLength)
                throw Error(QStringLiteral("Numeric index tag %1 has key length %2, expected %3")
                                .arg(def.name)
                                .arg(def.keyLength)
                                .arg(kBcdLength));
            break;
        case 'D':
            def.keyType = KeyType::Date;
            if (def.keyLength != kDateLength)
                throw Error(QStringLiteral("Date index tag %1 has key length %2, expected %3")
                                .arg(def.name)
                                .arg(def.keyLength)
                                .arg(kDateLength));
            break;
        default:
            throw Error(
                QStringLiteral("Index tag %1 has an unknown key type (byte %2)").arg(def.name).arg(int(Byte(type))));
        }

        tag.itemLength = get16(h + 18);
        // An item must hold its record number and key. One item plus the node header and trailing
        // pointer must fit a block, which keeps walkTag's maxKeys at 1 or more and its divisor
        // nonzero.
        if (tag.itemLength < uint32_t(def.keyLength) + 4 || tag.itemLength + kNodeHeader + 4 > file.blockSize)
            throw Error(
                QStringLiteral("Index tag %1 has an invalid key item length %2").arg(def.name).arg(tag.itemLength));

        // Reads up to 221 bytes, stopping at the first zero.
        def.expression = asciiText(h + kExpressionOffset, kMaxExpression + 1);
        if (def.expression.isEmpty())
            throw Error(QStringLiteral("Index tag %1 has no key expression").arg(def.name));
        file.tags.push_back(std::move(tag));
    }
    return file;
}

// Walks one tag's B-tree in key order, calling visit(item) for each leaf item (a record number and the key
// bytes after it). Every page is checked to lie inside the file and to be visited once, so corrupt links
// (loops, shared or out-of-range pages) end in an Error, not a hang or a crash.
template <typename Visit>
void walkTag(const Source& source, const ParsedFile& file, const ParsedTag& tag, Visit&& visit) {
    // The whole file is mapped or read here, on the first walk.
    const char* data = source.whole();
    const size_t size = source.size();
    const TagDefinition& def = tag.definition;
    // Computed from the file's own block size and item length, so no node's count can place an
    // item outside its block.
    const uint32_t maxKeys = (file.blockSize - kNodeHeader - 4) / tag.itemLength;
    // One flag per page. enter keeps every page below size / kPageSize, so each index is in range.
    std::vector<bool> visited(size / kPageSize + 1, false);

    // A branch being walked: its node, its number of children (keys + 1) and the next child to
    // enter.
    struct Frame {
        const char* node;
        uint32_t children;
        uint32_t next;
    };
    std::vector<Frame> stack;

    // Checks and marks the page, then either pushes a branch or visits a leaf's items at once.
    auto enter = [&](uint32_t page) {
        const uint64_t offset = uint64_t(page) * kPageSize;
        if (offset < kHeaderSize || offset + file.blockSize > size)
            throw Error(QStringLiteral("Index tag %1 points to page %2 outside the file").arg(def.name).arg(page));
        if (visited[page])
            throw Error(QStringLiteral("Index tag %1 reaches page %2 twice").arg(def.name).arg(page));
        visited[page] = true;
        const char* node = data + offset;
        const uint32_t count = get32(node);
        if (count > maxKeys)
            throw Error(QStringLiteral("Index tag %1: page %2 claims %3 keys").arg(def.name).arg(page).arg(count));
        // The pointer slot after the last item is 0 in a leaf, and count ≤ maxKeys keeps that slot
        // inside the block.
        const bool leaf = get32(node + kNodeHeader + count * tag.itemLength) == 0;
        if (!leaf) {
            stack.push_back({node, count + 1, 0});
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            visit(node + kNodeHeader + i * tag.itemLength);
    };

    // A root that is a leaf is visited here and leaves the stack empty. The explicit stack keeps a
    // deep tree off the call stack.
    enter(tag.rootPage);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children) {
            stack.pop_back();
            continue;
        }
        const uint32_t child = get32(top.node + kNodeHeader + top.next * tag.itemLength);
        // next is advanced before enter, since enter may push and reallocate the stack.
        ++top.next;
        enter(child); // may grow the stack: `top` is not used after this
    }
}

// Collects every leaf item of a tag in walk order; character keys keep their padding spaces.
std::vector<TagData::Entry> readEntries(const Source& source, const ParsedFile& file, const ParsedTag& tag) {
    const TagDefinition& def = tag.definition;
    std::vector<TagData::Entry> entries;
    walkTag(source, file, tag, [&](const char* item) {
        TagData::Entry entry;
        entry.recno = get32(item);
        switch (def.keyType) {
        case KeyType::Character:
            entry.key.assign(item + 4, size_t(def.keyLength));
            break;
        case KeyType::Numeric:
            entry.value = decodeBcd(item + 4);
            break;
        case KeyType::Date:
            entry.value = getDouble(item + 4);
            break;
        }
        entries.push_back(std::move(entry));
    });
    return entries;
}

// Prefixes the message with the file path, as "path: message".
QString withPath(const QString& path, const Error& e) {
    return QStringLiteral("%1: %2").arg(path, e.message());
}

} // namespace

// Uppercases the name, keeps its first 16 characters and replaces spaces, control characters and
// non-ASCII with '_'. "my table.dbf" becomes "MY_TABLE.DBF".
QString storedTableName(const QString& tableName) {
    QString name = tableName.toUpper().left(16);
    for (QChar& c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            c = u'_';
    }
    return name;
}

// The temporary file is removed when the rename fails, and the error is passed on.
void write(const QString& path, const FileOptions& options, const std::vector<TagData>& tags) {
    const QString temporary = writeBeside(path, options, tags);
    try {
        durable::renameOver(temporary, path);
    } catch (...) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
}

// Returns the path of a complete, synced temporary file; renaming it is left to the caller, as
// write does.
QString writeBeside(const QString& path, const FileOptions& options, const std::vector<TagData>& tags) {
    if (tags.size() > kMaxTags)
        throw Error(QStringLiteral("An .mdx file holds at most %1 tags, not %2").arg(kMaxTags).arg(tags.size()));
    std::vector<TagPlan> plans;
    plans.reserve(tags.size());
    // planTag uppercases names, so duplicates are found whatever their case.
    std::set<std::string> names;
    uint64_t pages = kHeaderPages;
    for (const TagData& tag : tags) {
        TagPlan plan = planTag(tag);
        if (!names.insert(plan.name).second)
            throw Error(QStringLiteral("Index tag %1 is defined twice").arg(QString::fromStdString(plan.name)));
        // Clamped so the cast cannot wrap; the check after the loop reports the overflow once.
        plan.headerPage = uint32_t(std::min<uint64_t>(pages, std::numeric_limits<uint32_t>::max()));
        pages += plan.pageCount();
        plans.push_back(std::move(plan));
    }
    if (pages > std::numeric_limits<uint32_t>::max())
        throw Error(QStringLiteral("A(z) %1 indexállomány túl nagy lenne").arg(path));

    // A new file beside the old one, flushed, then renamed over it: a crash leaves one or the other.
    const QString temporary = path + QStringLiteral(".tmp");
    // O_TRUNC empties any temporary left over from an earlier run.
    const int fd = durable::openPrivate(temporary, O_WRONLY | O_TRUNC);
    if (fd < 0)
        throw Error(QStringLiteral("A(z) %1 indexállomány nem hozható létre: %2").arg(path, osErrorText(errno)));
    // Tracks whether fd still needs closing, so the catch block never closes it twice.
    bool open = true;
    try {
        // One date serves the file header and every tag, even when writing spans midnight.
        const QDate today = QDate::currentDate();
        BlockWriter out(fd, temporary);
        const std::vector<char> header = fileHeader(options, plans, uint32_t(pages), today);
        out.write(header.data(), header.size());
        for (const TagPlan& plan : plans)
            writeTag(plan, today, out);
        // Blocks still in the batch must reach the file before it is synced.
        out.flush();
        // The data is flushed before the file can be renamed over the old one, so the final name
        // never points at unwritten blocks.
        durable::sync(fd, temporary);
        open = false;
        ::close(fd);
    } catch (...) {
        if (open)
            ::close(fd);
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
    return temporary;
}

// Uses FileOptions with only the table name set.
void write(const QString& path, const QString& tableName, const std::vector<TagData>& tags) {
    FileOptions options;
    options.tableName = tableName;
    write(path, options, tags);
}

// Reader's state: the byte source, the parsed header and tags, the definitions copied for tags(),
// and the path for messages (empty for a reader over memory).
struct Reader::Impl {
    std::unique_ptr<Source> source;
    ParsedFile file;
    std::vector<TagDefinition> definitions;
    QString path;

    // Errors from parse are rethrown with the path in front when there is one.
    void load() {
        try {
            file = parse(*source);
        } catch (const Error& e) {
            throw Error(path.isEmpty() ? e.message() : withPath(path, e));
        }
        for (const ParsedTag& tag : file.tags)
            definitions.push_back(tag.definition);
    }
    // An index out of range throws, with tags numbered from 1 in the message.
    const ParsedTag& tag(size_t i) const {
        if (i >= file.tags.size())
            throw Error(QStringLiteral("Index tag %1 does not exist").arg(i + 1));
        return file.tags[i];
    }
    template <typename F>
    auto withContext(F&& f) const {
        try {
            auto result = f();
            source->requireIntact();
            return result;
        } catch (const Error& e) {
            throw Error(path.isEmpty() ? e.message() : withPath(path, e));
        }
    }
};

Reader::Reader(const QString& path) : d(std::make_unique<Impl>()) {
    d->path = path;
    // The Source must exist before load reads from it.
    d->source = std::make_unique<Source>(path);
    d->load();
}

// The memory must outlive the Reader, because nothing is copied.
Reader::Reader(const char* data, size_t size) : d(std::make_unique<Impl>()) {
    d->source = std::make_unique<Source>(data, size);
    d->load();
}

Reader::~Reader() = default;

const std::vector<TagDefinition>& Reader::tags() const {
    return d->definitions;
}

// Bytes 4 to 19, where fileHeader wrote storedTableName, stopping at a zero byte.
QString Reader::tableName() const {
    return asciiText(d->file.header.data() + 4, 16);
}

unsigned char Reader::languageDriver() const {
    return Byte(d->file.header[kLanguageDriverOffset]);
}

// A header without the magic, such as one written without options.stamp, has no stamp.
std::optional<Stamp> Reader::stamp() const {
    const char* h = d->file.header.data();
    if (std::memcmp(h + kStampOffset, kStampMagic, sizeof kStampMagic) != 0)
        return std::nullopt;
    const auto date = reinterpret_cast<const Byte*>(h + kStampDateOffset);
    return Stamp{get32(h + kStampCountOffset), get64(h + kStampSizeOffset),
                 uint32_t(date[0]) << 16 | uint32_t(date[1]) << 8 | date[2]};
}

// Concatenates the leaves' record numbers in leaf order, which is the walk order of the tree.
std::vector<uint32_t> Reader::Shape::order() const {
    size_t count = 0;
    for (const auto& leaf : leaves)
        count += leaf.size();
    std::vector<uint32_t> out;
    out.reserve(count);
    for (const auto& leaf : leaves)
        out.insert(out.end(), leaf.begin(), leaf.end());
    return out;
}

void Reader::releasePages() const {
    d->source->releasePages();
}

// The page count is the header's value, not checked against the file size.
uint32_t Reader::pageCount() const {
    return get32(d->file.header.data() + kPageCountOffset);
}

// Describes a tag's tree level by level for changing it in place: its leaves' pages and record
// numbers and, for each branch level, every node's page and child count. Only files with
// kBlockSize blocks are accepted.
Reader::Shape Reader::shape(size_t i) const {
    return d->withContext([&] {
        const ParsedTag& tag = d->tag(i);
        const TagDefinition& def = tag.definition;
        if (d->file.blockSize != kBlockSize)
            throw Error(QStringLiteral("Index blocks of %1 bytes are not changed in place").arg(d->file.blockSize));
        const uint32_t maxKeys = (kBlockSize - kNodeHeader - 4) / tag.itemLength;
        // The header's keys per node bounds every node below; it must be at least 2 and no more
        // than a block holds.
        if (tag.keysPerNode < 2 || tag.keysPerNode > maxKeys)
            throw Error(QStringLiteral("Index tag %1 claims %2 keys per node").arg(def.name).arg(tag.keysPerNode));
        Shape shape;
        shape.headerPage = tag.headerPage;
        shape.keyLength = uint32_t(def.keyLength);
        shape.itemLength = tag.itemLength;
        shape.keysPerNode = tag.keysPerNode;
        const char* data = d->source->whole();
        const size_t size = d->source->size();
        // Uses the same page bookkeeping as walkTag, so loops and shared pages end in an Error.
        std::vector<bool> visited(size / kPageSize + 1, false);
        auto node = [&](uint32_t page) {
            const uint64_t offset = uint64_t(page) * kPageSize;
            if (offset < kHeaderSize || offset + kBlockSize > size)
                throw Error(QStringLiteral("Index tag %1 points to page %2 outside the file").arg(def.name).arg(page));
            if (visited[page])
                throw Error(QStringLiteral("Index tag %1 reaches page %2 twice").arg(def.name).arg(page));
            visited[page] = true;
            const char* n = data + offset;
            // count ≤ keysPerNode ≤ maxKeys keeps every item read below, and the pointer after the
            // last one, inside the block.
            if (get32(n) > tag.keysPerNode)
                throw Error(
                    QStringLiteral("Index tag %1: page %2 claims %3 keys").arg(def.name).arg(page).arg(get32(n)));
            return n;
        };
        // Level by level from the root: every node of a level must be of one kind.
        std::vector<uint32_t> level{tag.rootPage};
        // Branch levels are found root first and inserted at the front, so shape.branches runs
        // from the lowest branch level up to the root, like TagPlan::levels.
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> branches;
        for (;;) {
            std::vector<const char*> nodes;
            for (const uint32_t page : level)
                nodes.push_back(node(page));
            const auto isLeaf = [&](const char* n) { return get32(n + kNodeHeader + get32(n) * tag.itemLength) == 0; };
            // The first pass holds only the root; each later level holds every child of the level
            // above, left to right.
            const bool leaves = isLeaf(nodes.front());
            for (const char* n : nodes) {
                if (isLeaf(n) != leaves)
                    throw Error(QStringLiteral("Index tag %1 has leaves at different depths").arg(def.name));
            }
            if (leaves) {
                shape.leafPages = level;
                shape.leaves.reserve(nodes.size());
                for (const char* n : nodes) {
                    std::vector<uint32_t> recnos(get32(n));
                    for (uint32_t k = 0; k < recnos.size(); ++k)
                        recnos[k] = get32(n + kNodeHeader + k * tag.itemLength);
                    shape.leaves.push_back(std::move(recnos));
                }
                // A lone root leaf may be empty, as in an empty tag; among several leaves an empty
                // one is refused.
                if (nodes.size() > 1 &&
                    std::any_of(shape.leaves.begin(), shape.leaves.end(), [](const auto& l) { return l.empty(); }))
                    throw Error(QStringLiteral("Index tag %1 has an empty leaf").arg(def.name));
                break;
            }
            std::vector<std::pair<uint32_t, uint32_t>> counts;
            std::vector<uint32_t> below;
            for (size_t k = 0; k < nodes.size(); ++k) {
                // The stored count is the number of keys, and children number one more, so a
                // branch without a key would have a single child.
                const uint32_t children = get32(nodes[k]) + 1;
                if (children < 2)
                    throw Error(QStringLiteral("Index tag %1 has a branch with one child").arg(def.name));
                counts.emplace_back(level[k], children);
                for (uint32_t c = 0; c < children; ++c)
                    below.push_back(get32(nodes[k] + kNodeHeader + c * tag.itemLength));
            }
            branches.insert(branches.begin(), std::move(counts));
            level = std::move(below);
        }
        shape.branches = std::move(branches);
        return shape;
    });
}

std::vector<TagData::Entry> Reader::entries(size_t i) const {
    // Read through withContext, so the result is refused if the file was cut short during the
    // walk.
    return d->withContext([&] { return readEntries(*d->source, d->file, d->tag(i)); });
}

// The definitions are copied out before the temporary Reader is destroyed.
std::vector<TagDefinition> readTags(const char* data, size_t size) {
    return Reader(data, size).tags();
}

std::vector<TagDefinition> readTags(const QString& path) {
    return Reader(path).tags();
}

// One Reader serves all tags, so the header is parsed once and the file mapped once; entries come
// tag by tag in table order.
std::vector<TagData> readAll(const QString& path) {
    const Reader reader(path);
    std::vector<TagData> result;
    for (size_t i = 0; i < reader.tags().size(); ++i)
        result.push_back({reader.tags()[i], reader.entries(i)});
    return result;
}

// Returns a 12-byte string and throws as encodeBcdTo does for non-finite or out-of-range values.
std::string encodeBcd(double value) {
    std::string bytes(kBcdLength, '\0');
    encodeBcdTo(value, bytes.data());
    return bytes;
}

double decodeBcd(const char* bytes12) {
    const auto b = reinterpret_cast<const Byte*>(bytes12);
    // Five bits can claim up to 31 digits, more than the 20 nibbles in bytes 2 to 11, hence the
    // check.
    const int count = (b[1] >> 2) & 0x1F;
    if (count > kBcdMaxDigits)
        throw Error(QStringLiteral("Numeric index key claims %1 digits, at most %2 fit").arg(count).arg(kBcdMaxDigits));
    if (count == 0)
        return 0.0;
    // Rebuild the decimal text and let from_chars round it exactly once.
    char text[48];
    // High nibble for even i and low nibble for odd i, the layout encodeBcdTo writes; a nibble
    // above 9 is not a digit.
    for (int i = 0; i < count; ++i) {
        const int digit = i % 2 == 0 ? b[2 + i / 2] >> 4 : b[2 + i / 2] & 0x0F;
        if (digit > 9)
            throw Error(QStringLiteral("Numeric index key holds an invalid digit"));
        text[i] = char('0' + digit);
    }
    char* end = text + count;
    *end++ = 'e';
    // The digits are read as a whole number, so the exponent is the position minus count. For 0.1
    // (byte 0 = 52, one digit) the text is "1e-1"; for 100 (byte 0 = 55, three digits) it is
    // "100e0".
    end = std::to_chars(end, text + sizeof text, int(b[0]) - kBcdBias - count).ptr;
    double value = 0;
    std::from_chars(text, end, value);
    // Bit 7 of byte 1 carries the sign, as encodeBcdTo sets it.
    return (b[1] & 0x80) ? -value : value;
}

} // namespace dbf::mdx
