/*
 * Tests the MDX multiple-index writer and readers in dbf::mdx by writing tag sets to temporary
 * files and checking what comes back. The BCD tests cover the numeric key encoding on its own. The
 * round-trip tests read every tag's definition and entries back in order for sizes that fill
 * leaves exactly, spill one entry over, and build deep trees. The layout tests check header
 * fields, the tag table, tag headers and leaf and branch blocks at fixed byte offsets. The
 * remaining tests check that bad input is rejected and that truncated, corrupted or randomly
 * damaged files raise only dbf::Error.
 */
#include "dbf/error.h"
#include "dbf/mdx.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QDate>
#include <QDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using dbf::KeyType;
using dbf::mdx::TagData;
using dbf::mdx::TagDefinition;

namespace {

// Reads a little-endian 16-bit value; uchar keeps bytes above 0x7F from sign-extending before the
// shift.
uint32_t u16(const QByteArray& b, qsizetype at) {
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8;
}

// Little-endian 32-bit read built from two 16-bit halves, low half first.
uint32_t u32(const QByteArray& b, qsizetype at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

// Overwrites four bytes at the offset with the value in little-endian order, so the damage tests
// can plant page numbers and counts.
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Keys come in equal pairs because i / 2 is used: entries 0 and 1 both get "K0000000". Record
// numbers fall from count to 1, so the first entry of a 127-entry tag has record number 127.
TagData charTag(const QString& name, const QString& expression, int keyLength, int count) {
    TagData tag{{name, expression, KeyType::Character, keyLength}, {}};
    for (int i = 0; i < count; ++i) {
        // Short keys are padded with blanks by the writer; record numbers run against key order.
        const std::string text = QString::asprintf("K%07d", i / 2).toStdString();
        // A key length below eight keeps the rightmost characters, so with length 4 entry 0 has
        // key "0000", the value the split test expects in the first leaf.
        const std::string key = keyLength >= int(text.size()) ? text : text.substr(text.size() - size_t(keyLength));
        tag.entries.push_back({key, 0, uint32_t(count - i)});
    }
    return tag;
}

TagData numericTag(const QString& name, int count) {
    TagData tag{{name, "OSSZEG", KeyType::Numeric, 12}, {}};
    for (int i = 0; i < count; ++i)
        tag.entries.push_back({"", -1000 + i * 1.25, uint32_t(i + 1)});
    return tag;
}

TagData dateTag(const QString& name, int count) {
    TagData tag{{name, "SZULDAT", KeyType::Date, 8}, {}};
    for (int i = 0; i < count; ++i)
        tag.entries.push_back({"", 2451545.0 + i / 3, uint32_t(i + 1)});
    return tag;
}

// Entries must match position by position. Character keys are compared after padding the written
// key with blanks to the key length, because that is how they are stored. Numeric and date keys
// are compared as exact doubles, so the BCD and date encodings must not lose precision.
void expectSameEntries(const TagData& written, const TagData& read) {
    ASSERT_EQ(read.entries.size(), written.entries.size()) << written.definition.name.toStdString();
    const int keyLength = written.definition.keyLength;
    for (size_t i = 0; i < written.entries.size(); ++i) {
        const auto& w = written.entries[i];
        const auto& r = read.entries[i];
        ASSERT_EQ(r.recno, w.recno) << "entry " << i;
        if (written.definition.keyType == KeyType::Character) {
            std::string padded = w.key;
            padded.resize(size_t(keyLength), ' ');
            ASSERT_EQ(r.key, padded) << "entry " << i;
        } else {
            ASSERT_EQ(r.value, w.value) << "entry " << i;
        }
    }
}

// Expects a dbf::Error and nothing else (no other exception, no crash).
template <typename F>
bool throwsError(F&& f) {
    // Returns false when f finishes normally; any exception other than dbf::Error escapes and
    // fails the test by itself.
    try {
        f();
    } catch (const dbf::Error&) {
        return true;
    }
    return false;
}

} // namespace

// ---- numeric keys -------------------------------------------------------------------------------

TEST(MdxBcd, EncodesTheDBaseByteLayout) {
    // byte 0: 52 + digits before the point; byte 1: sign bit, digit count << 2, low bits 01;
    // then the digits, two per byte, high nibble first.
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {0, "340100000000000000000000"},         {1, "350510000000000000000000"},
        {100, "370d10000000000000000000"},       {20.5, "360d20500000000000000000"},
        {-20.5, "368d20500000000000000000"},     {0.05, "330550000000000000000000"},
        {12345.678, "392112345678000000000000"}, {123456789012.0, "403112345678901200000000"},
    };
    // Worked case for 20.5: 52 + 2 leading digits = 54 = 0x36; three digits give 3 << 2 | 1 =
    // 0x0d; the digits 2, 0, 5 follow. For -20.5 the sign bit turns 0x0d into 0x8d, and 0.05 gets
    // 52 - 1 = 0x33.
    for (const Case& c : cases)
        EXPECT_EQ(QByteArray::fromStdString(dbf::mdx::encodeBcd(c.value)).toHex(), QByteArray(c.bytes)) << c.value;
}

TEST(MdxBcd, DecodesWhatItEncodes) {
    // Exact equality is required, including very small, very large and negative values, so
    // decoding has to reproduce the same double that was encoded.
    for (double v : {0.0, 1.0, -1.0, 0.1, 1e-18, -0.000123, 99999999.99, 1234567890123456.0, 1e19, 1e25, -7.5e100})
        EXPECT_EQ(dbf::mdx::decodeBcd(dbf::mdx::encodeBcd(v).data()), v) << v;
}

TEST(MdxBcd, RejectsWhatItCannotRepresent) {
    EXPECT_TRUE(throwsError([] { dbf::mdx::encodeBcd(std::numeric_limits<double>::quiet_NaN()); }));
    EXPECT_TRUE(throwsError([] { dbf::mdx::encodeBcd(std::numeric_limits<double>::infinity()); }));
    EXPECT_TRUE(throwsError([] { dbf::mdx::encodeBcd(1e-60); }));
    // The first input holds an A nibble among the digits. The next one's second byte, read by the
    // layout above, claims more digits than the ten digit bytes can hold.
    EXPECT_TRUE(throwsError([] { dbf::mdx::decodeBcd(hex("3505a0000000000000000000").constData()); }));
    EXPECT_TRUE(throwsError([] { dbf::mdx::decodeBcd(hex("357d10000000000000000000").constData()); }));
}

// ---- round trip ---------------------------------------------------------------------------------

class MdxRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(MdxRoundTrip, ReadsBackEveryTagAndEntryInOrder) {
    const int count = GetParam();
    testsupport::TempDir dir;
    const QString path = dir.file("lap.mdx");
    // Four tags with different key types and item sizes are written together so that their blocks
    // interleave in one file; the 100-byte key forces the deepest trees.
    const std::vector<TagData> tags = {
        charTag("nev", "upper(NEV)+dtos(SZULDAT)", 100, count), // 9 keys a page: deep trees
        charTag("KOD", "KOD", 3, count),
        numericTag("Osszeg", count),
        dateTag("SZULDAT", count),
    };
    dbf::mdx::write(path, "lap", tags);

    const auto defs = dbf::mdx::readTags(path);
    ASSERT_EQ(defs.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        // Tag names are stored in upper case, so "nev" and "Osszeg" come back as "NEV" and
        // "OSSZEG"; expressions are kept as written.
        EXPECT_EQ(defs[i].name, tags[i].definition.name.toUpper());
        EXPECT_EQ(defs[i].expression, tags[i].definition.expression);
        EXPECT_EQ(defs[i].keyType, tags[i].definition.keyType);
        EXPECT_EQ(defs[i].keyLength, tags[i].definition.keyLength);
    }
    const auto all = dbf::mdx::readAll(path);
    ASSERT_EQ(all.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i)
        expectSameEntries(tags[i], all[i]);

    const QByteArray bytes = testsupport::readFile(path);
    // The header's page count at offset 32 must cover the file exactly in 512-byte pages, with no
    // unaccounted bytes at the end.
    EXPECT_EQ(qsizetype(u32(bytes, 32)) * 512, bytes.size()) << "page count in the header";
}

// Empty, one entry, a full leaf of each item size and one entry more, and trees of up to five levels.
INSTANTIATE_TEST_SUITE_P(Sizes, MdxRoundTrip, ::testing::Values(0, 1, 9, 10, 63, 64, 84, 85, 126, 127, 5000, 40000));

// ---- layout -------------------------------------------------------------------------------------

class MdxLayout : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString path = dir.file("LAP.MDX");
};

TEST_F(MdxLayout, FileHeaderTagTableAndTagHeaders) {
    const QDate before = QDate::currentDate();
    dbf::mdx::FileOptions options;
    options.tableName = QStringLiteral("lap");
    options.languageDriver = 0x64;
    // Stamp values are chosen so that every byte differs, which makes the byte order of each field
    // visible in the raw header check below.
    options.stamp = dbf::mdx::Stamp{7, 0x0123456789ABCDEFULL, 0x7E0C0D};
    dbf::mdx::write(path, options,
                    {
                        charTag("nev", "NEV", 4, 0),
                        {{"szuldat", "SZULDAT", KeyType::Date, 8}, {{"", 2451545.0, 7}}},
                        {{"osszeg", "OSSZEG", KeyType::Numeric, 12}, {{"", 20.5, 3}}},
                    });
    const QDate after = QDate::currentDate();
    const QByteArray b = testsupport::readFile(path);
    // Header, then per tag a header block and one leaf, 1024 bytes each.
    ASSERT_EQ(b.size(), 2048 + 3 * 2048);

    // Dates are three bytes: year minus 1900, month, day.
    auto dateAt = [&](qsizetype at) { return QDate(1900 + uchar(b[at]), uchar(b[at + 1]), uchar(b[at + 2])); };
    EXPECT_EQ(b[0], 2);
    // Both dates are read around the write, so a run that crosses midnight still passes.
    EXPECT_TRUE(dateAt(1) == before || dateAt(1) == after);
    EXPECT_EQ(b.mid(4, 16), QByteArray("LAP").leftJustified(16, '\0'));
    EXPECT_EQ(u16(b, 20), 2u);    // pages per block
    EXPECT_EQ(u16(b, 22), 1024u); // bytes per block
    EXPECT_EQ(b[24], 1);          // production index
    EXPECT_EQ(b[25], 48);
    EXPECT_EQ(b[26], 32);
    EXPECT_EQ(u16(b, 28), 3u);
    EXPECT_EQ(uchar(b[30]), 4);
    EXPECT_EQ(uchar(b[31]), 0x64); // the table's language driver
    EXPECT_EQ(u32(b, 32), 16u);    // pages in the file
    EXPECT_EQ(u32(b, 36), 0u);
    EXPECT_EQ(u32(b, 40), 0u);
    EXPECT_EQ(dateAt(44), dateAt(1));
    // stamp: mark, rows, the table's length and header date
    EXPECT_EQ(b.mid(48, 19), hex("564C4D02 07000000 EFCDAB8967452301 7E0C0D"));
    // The Reader must return the table name upper-cased and the language driver and stamp exactly
    // as they were given in the options.
    const dbf::mdx::Reader reader(path);
    EXPECT_EQ(reader.tableName(), QStringLiteral("LAP"));
    EXPECT_EQ(reader.languageDriver(), 0x64);
    EXPECT_EQ(reader.stamp(), options.stamp);

    // Item length is the key length plus 4 bytes of record number. Each keys-per-page value times
    // its item length is 1008 bytes of the 1024-byte block, for example 126 × 8 and 63 × 16.
    struct Tag {
        uint32_t headerPage;
        const char* name;
        char type;
        uint32_t keyLength, itemLength, keysPerPage, secondaryType;
        const char* expression;
        bool hasKeys;
    } expected[] = {
        {4, "NEV", 'C', 4, 8, 126, 0, "NEV", false},
        {8, "SZULDAT", 'D', 8, 12, 84, 1, "SZULDAT", true},
        {12, "OSSZEG", 'N', 12, 16, 63, 0, "OSSZEG", true},
    };
    for (int i = 0; i < 3; ++i) {
        const Tag& t = expected[i];
        SCOPED_TRACE(t.name);
        // Tag table entries are 32 bytes each and start at offset 544, inside the header's second
        // page.
        const qsizetype e = 544 + 32 * i;
        EXPECT_EQ(u32(b, e), t.headerPage);
        EXPECT_EQ(b.mid(e + 4, 11), QByteArray(t.name).leftJustified(11, '\0'));
        EXPECT_EQ(b[e + 15], 0x10);
        EXPECT_EQ(b[e + 19], 0x02);
        EXPECT_EQ(b[e + 20], t.type);

        // Each tag header takes one 1024-byte block (two pages), and its only leaf follows it
        // directly, so header page 4 has its leaf at page 6.
        const qsizetype h = qsizetype(t.headerPage) * 512;
        const uint32_t leafPage = t.headerPage + 2;
        EXPECT_EQ(u32(b, h), leafPage) << "root";
        // Two pages per node block times one node; the split test below, with three nodes, expects
        // 6.
        EXPECT_EQ(u32(b, h + 4), 2u) << "pages of the tag's nodes";
        EXPECT_EQ(b[h + 8], 0x10);
        EXPECT_EQ(b[h + 9], t.type);
        EXPECT_EQ(u16(b, h + 12), t.keyLength);
        EXPECT_EQ(u16(b, h + 14), t.keysPerPage);
        EXPECT_EQ(u16(b, h + 16), t.secondaryType);
        EXPECT_EQ(u16(b, h + 18), t.itemLength);
        EXPECT_EQ(b[h + 23], 0) << "not unique";
        EXPECT_EQ(b.mid(h + 24, qsizetype(strlen(t.expression)) + 1), QByteArray(t.expression, -1).append('\0'));
        // The empty NEV tag has no entries, so its flag is 0; the date and numeric tags hold one
        // entry each.
        EXPECT_EQ(b[h + 246], t.hasKeys ? 1 : 0);
        EXPECT_EQ(u32(b, h + 248), leafPage) << "first leaf";
        EXPECT_EQ(u32(b, h + 252), leafPage) << "last leaf";
        EXPECT_EQ(b[h + 480], 1) << "key is a single field";
    }

    // One-entry leaves: count, previous page, record number, key, and a zero pointer after the key.
    const qsizetype dateLeaf = 10 * 512;
    EXPECT_EQ(u32(b, dateLeaf), 1u);
    EXPECT_EQ(u32(b, dateLeaf + 4), 0u);
    EXPECT_EQ(u32(b, dateLeaf + 8), 7u);
    EXPECT_EQ(b.mid(dateLeaf + 12, 8), hex("000000802cb44241")) << "Julian day 2451545 as a little-endian double";
    EXPECT_EQ(u32(b, dateLeaf + 20), 0u);
    const qsizetype numericLeaf = 14 * 512;
    EXPECT_EQ(u32(b, numericLeaf + 8), 3u);
    EXPECT_EQ(b.mid(numericLeaf + 12, 12), hex("360d20500000000000000000"));
    // Page 6 is the NEV tag's leaf. The tag has no entries but still owns a leaf block, whose key
    // count is 0.
    EXPECT_EQ(u32(b, 6 * 512), 0u) << "the empty tag's root leaf has no keys";
}

TEST_F(MdxLayout, FullLeavesSplitUnderOneBranch) {
    // Key length 4: 8-byte items, 126 keys a page. 127 entries give two leaves of 64 and 63 entries.
    dbf::mdx::write(path, "lap", {charTag("KOD", "left(KOD,4)", 4, 127)});
    const QByteArray b = testsupport::readFile(path);
    // The tag header sits at page 4. 127 entries exceed the 126 that fit in one leaf, which forces
    // a second leaf and a branch above both.
    const qsizetype h = 4 * 512;
    // Four header pages, two for the tag header, then three two-page nodes: leaves at 6 and 8 and
    // the root at 10.
    ASSERT_EQ(b.size(), (4 + 2 + 3 * 2) * 512);
    EXPECT_EQ(u32(b, h), 10u) << "root after the leaves";
    // Three node blocks of two pages each give 6; first and last leaf follow at offsets 248 and
    // 252.
    EXPECT_EQ(u32(b, h + 4), 6u);
    EXPECT_EQ(u32(b, h + 248), 6u);
    EXPECT_EQ(u32(b, h + 252), 8u);
    EXPECT_EQ(b[h + 480], 0) << "an expression, not a field";

    const qsizetype left = 6 * 512, right = 8 * 512, root = 10 * 512;
    EXPECT_EQ(u32(b, left), 64u);
    EXPECT_EQ(u32(b, left + 4), 0u);
    // charTag assigns record numbers in descending order, so the first entry of 127 carries 127
    // and its four-byte key is "0000".
    EXPECT_EQ(u32(b, left + 8), 127u) << "record number of the first entry";
    EXPECT_EQ(b.mid(left + 12, 4), QByteArray("0000"));
    // After the 64 eight-byte items a zero child pointer marks the block as a leaf.
    EXPECT_EQ(u32(b, left + 8 + 64 * 8), 0u) << "leaf marker";
    EXPECT_EQ(u32(b, right), 63u);
    // The right leaf links back to the left leaf at page 6; the left leaf's own back link is 0.
    EXPECT_EQ(u32(b, right + 4), 6u) << "previous leaf";
    EXPECT_EQ(u32(b, right + 8 + 63 * 8), 0u);

    // The branch holds child pointer 6 at +8, a four-byte key at +12 and child pointer 8 at +16.
    // Its key is the left leaf's 64th key, taken from item 63 after that item's record number.
    EXPECT_EQ(u32(b, root), 1u) << "one key between two children";
    EXPECT_EQ(u32(b, root + 4), 0u);
    EXPECT_EQ(u32(b, root + 8), 6u);
    EXPECT_EQ(b.mid(root + 12, 4), b.mid(left + 8 + 63 * 8 + 4, 4)) << "separator: the left leaf's last key";
    EXPECT_EQ(u32(b, root + 16), 8u);
}

TEST_F(MdxLayout, TagTableThreadsATreeOfTagNames) {
    dbf::mdx::write(
        path, "lap",
        {charTag("M", "M", 1, 1), charTag("C", "C", 1, 1), charTag("X", "X", 1, 1), charTag("A", "A", 1, 1)});
    const QByteArray b = testsupport::readFile(path);
    // Byte 17 of the table's 32-byte header slot holds the root index. Tag indices are 1-based and
    // 0 means no link.
    EXPECT_EQ(b[512 + 17], 1) << "first tag is the root";
    // Inserting M, C, X, A in that order gives M as the root, C and X as its children and A below
    // C. Each row lists less, greater and parent for tags 1 to 4.
    struct {
        int less, greater, parent;
    } expected[] = {{2, 3, 0}, {4, 0, 1}, {0, 0, 1}, {0, 0, 2}};
    for (int i = 0; i < 4; ++i) {
        const qsizetype e = 544 + 32 * i;
        EXPECT_EQ(b[e + 16], expected[i].less) << i;
        EXPECT_EQ(b[e + 17], expected[i].greater) << i;
        EXPECT_EQ(b[e + 18], expected[i].parent) << i;
    }
}

// ---- writing ------------------------------------------------------------------------------------

TEST(MdxWrite, RejectsInvalidTagsAndKeepsTheOldFile) {
    testsupport::TempDir dir;
    const QString path = dir.file("lap.mdx");
    // A valid file is written first so each rejected write can be checked for leaving it
    // byte-for-byte unchanged.
    dbf::mdx::write(path, "lap", {charTag("NEV", "NEV", 10, 20)});
    const QByteArray original = testsupport::readFile(path);

    // The base tag has 20 entries, so entries 5 and 19 exist. Each case breaks exactly one limit:
    // 48 tags, bad names, a name repeated after case folding, a bad expression length or content,
    // key length 0 or 101, an overlong key, record number 0, or a NaN numeric key.
    struct Case {
        const char* what;
        std::function<void(std::vector<TagData>&)> change;
    } cases[] = {
        {"48 tags",
         [](auto& t) {
             // Every name is made unique so that only the count of 48 can cause the rejection.
             t.resize(48, charTag("X", "X", 1, 0));
             for (size_t i = 0; i < t.size(); ++i)
                 t[i].definition.name = QString("T%1").arg(i);
         }},
        {"empty name", [](auto& t) { t[0].definition.name = ""; }},
        {"11-character name", [](auto& t) { t[0].definition.name = "ABCDEFGHIJK"; }},
        {"name with a blank", [](auto& t) { t[0].definition.name = "A B"; }},
        {"non-ASCII name", [](auto& t) { t[0].definition.name = QString::fromUtf8("NÉV"); }},
        {"same name twice (case folded)", [](auto& t) { t.push_back(charTag("nev", "NEV", 10, 0)); }},
        {"empty expression", [](auto& t) { t[0].definition.expression = ""; }},
        {"221-character expression", [](auto& t) { t[0].definition.expression = QString(221, 'A'); }},
        {"non-ASCII expression", [](auto& t) { t[0].definition.expression = QString::fromUtf8("NÉV"); }},
        {"character key of 0 bytes", [](auto& t) { t[0].definition.keyLength = 0; }},
        {"character key of 101 bytes", [](auto& t) { t[0].definition.keyLength = 101; }},
        {"key longer than the key length", [](auto& t) { t[0].entries[5].key = std::string(11, 'A'); }},
        {"record number 0", [](auto& t) { t[0].entries[19].recno = 0; }},
        {"numeric key NaN",
         [](auto& t) {
             t.push_back(numericTag("N", 3));
             t[1].entries[1].value = std::numeric_limits<double>::quiet_NaN();
         }},
    };
    for (const Case& c : cases) {
        std::vector<TagData> tags = {charTag("NEV", "NEV", 10, 20)};
        c.change(tags);
        EXPECT_TRUE(throwsError([&] { dbf::mdx::write(path, "lap", tags); })) << c.what;
        EXPECT_EQ(testsupport::readFile(path), original) << c.what;
        // After a failed write the directory must contain only the original file and no partly
        // written temporary file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lap.mdx"}) << c.what;
    }
}

TEST(MdxWrite, HoldsFortySevenTags) {
    testsupport::TempDir dir;
    const QString path = dir.file("lap.mdx");
    std::vector<TagData> tags;
    // Tag i gets i entries, so the first tag is empty while later tags reach 46 entries; 47 tags
    // is the largest count the writer accepts.
    for (int i = 0; i < 47; ++i)
        tags.push_back(charTag(QString("T%1").arg(i), QString("F%1").arg(i), 2, i));
    dbf::mdx::write(path, "lap", tags);
    const auto all = dbf::mdx::readAll(path);
    ASSERT_EQ(all.size(), 47u);
    EXPECT_EQ(all[46].definition.name, "T46");
    EXPECT_EQ(all[46].definition.expression, "F46");
    for (size_t i = 0; i < tags.size(); ++i)
        expectSameEntries(tags[i], all[i]);
}

TEST(MdxWrite, FailsCleanlyWhenTheDirectoryIsMissing) {
    testsupport::TempDir dir;
    // Even an empty tag list must fail with dbf::Error when the target directory does not exist.
    EXPECT_TRUE(throwsError([&] { dbf::mdx::write(dir.file("no/such/lap.mdx"), "lap", {}); }));
}

TEST(MdxWrite, WritesALargeTagQuickly) {
    testsupport::TempDir dir;
    const QString path = dir.file("lapb.mdx");
    // 800000 entries with 12-byte keys make a tree several levels deep.
    const std::vector<TagData> tags = {charTag("SORSZ", "SORSZ+RESZ", 12, 800000)};

    const auto start = std::chrono::steady_clock::now();
    dbf::mdx::write(path, "lapb", tags);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(),
              5000); // generous: only a quadratic writer fails it

    const auto all = dbf::mdx::readAll(path);
    ASSERT_EQ(all.size(), 1u);
    expectSameEntries(tags[0], all[0]);
}

// ---- reading damaged files ----------------------------------------------------------------------

class MdxDamaged : public ::testing::Test {
protected:
    // The file has two tags. The numeric tag's header page is not fixed here, so the tests read it
    // from the second tag table entry.
    void SetUp() override {
        // A two-level character tag (leaves at pages 6 and 8, root at 10) and a numeric tag.
        dbf::mdx::write(path, "lap", {charTag("KOD", "KOD", 4, 127), numericTag("OSSZEG", 5)});
        good = testsupport::readFile(path);
    }
    void save(const QByteArray& bytes) { testsupport::writeFile(path, bytes); }

    testsupport::TempDir dir;
    QString path = dir.file("lap.mdx");
    QByteArray good;
};

TEST_F(MdxDamaged, EveryTruncationIsAnError) {
    // A null buffer of size 0 must be rejected, not read.
    EXPECT_TRUE(throwsError([] { dbf::mdx::readTags(nullptr, 0); }));
    // Tag definitions end with the second tag's 1024-byte header block. Cuts before that point
    // must fail in readTags, and cuts after it leave both definitions readable.
    const qsizetype lastTagHeaderEnd = qsizetype(u32(good, 544 + 32)) * 512 + 1024;
    // Steps of 61 bytes land at many offsets inside blocks, not only on page boundaries.
    for (qsizetype size = 0; size < good.size(); size += 61) {
        SCOPED_TRACE(size);
        const QByteArray cut = good.left(size);
        if (size < lastTagHeaderEnd)
            EXPECT_TRUE(throwsError([&] { dbf::mdx::readTags(cut.constData(), size_t(cut.size())); }));
        else
            EXPECT_EQ(dbf::mdx::readTags(cut.constData(), size_t(cut.size())).size(), 2u);
        // The last root block ends the file, so any cut loses a reachable page.
        save(cut);
        EXPECT_TRUE(throwsError([&] { dbf::mdx::readAll(path); }));
    }
}

TEST_F(MdxDamaged, CorruptStructuresAreErrors) {
    const qsizetype tag = 4 * 512, root = 10 * 512, leaf = 6 * 512;
    // The numeric tag's header and its first node are found by following the page numbers stored
    // in the good file. Offset 0 of the tag header is the same pointer that the "root" cases
    // overwrite.
    const qsizetype numericTag = qsizetype(u32(good, 544 + 32)) * 512;
    const qsizetype numericLeaf = qsizetype(u32(good, numericTag)) * 512;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // true for damage in the file header or tag headers. Damage that is reached only by
        // following tree pointers or decoding keys should pass readTags but fail readAll.
        bool headerLevel; // readTags fails too
    } cases[] = {
        {"version byte", [](QByteArray& b) { b[0] = 3; }, true},
        {"block size in pages", [](QByteArray& b) { b[20] = 0; }, true},
        {"block size in bytes", [](QByteArray& b) { b[22] = 1; }, true},
        {"tag entry length", [](QByteArray& b) { b[26] = 16; }, true},
        {"48 tags", [](QByteArray& b) { b[28] = 48; }, true},
        {"tag header in the file header", [](QByteArray& b) { put32(b, 544, 2); }, true},
        {"tag header beyond the end", [](QByteArray& b) { put32(b, 544, 0x7FFFFFFF); }, true},
        {"empty tag name", [](QByteArray& b) { b[548] = 0; }, true},
        {"key type", [tag](QByteArray& b) { b[tag + 9] = 'X'; }, true},
        {"character key of 0 bytes", [tag](QByteArray& b) { b[tag + 12] = 0; }, true},
        {"character key of 101 bytes", [tag](QByteArray& b) { b[tag + 12] = 101; }, true},
        {"numeric key of 8 bytes", [numericTag](QByteArray& b) { b[numericTag + 12] = 8; }, true},
        {"item shorter than the key", [tag](QByteArray& b) { b[tag + 18] = 4; }, true},
        {"item larger than a block", [tag](QByteArray& b) { b[tag + 19] = 4; }, true},
        {"empty expression", [tag](QByteArray& b) { b[tag + 24] = 0; }, true},
        {"root beyond the end", [tag](QByteArray& b) { put32(b, tag, 0xFFFFFFFF); }, false},
        {"root in the file header", [tag](QByteArray& b) { put32(b, tag, 1); }, false},
        {"branch points to itself", [root](QByteArray& b) { put32(b, root + 16, 10); }, false},
        {"two branch pointers to one leaf", [root](QByteArray& b) { put32(b, root + 16, 6); }, false},
        {"key count past the page", [leaf](QByteArray& b) { put32(b, leaf, 0x10000000); }, false},
        {"digit beyond 9 in a numeric key", [numericLeaf](QByteArray& b) { b[numericLeaf + 14] = char(0xA0); }, false},
    };
    // Setting the high byte of the 16-bit item length to 4 turns 8 into 0x0408 = 1032, more than a
    // 1024-byte block. Setting the root's right pointer to 10 or to 6 makes the branch point to
    // itself or twice to the left leaf.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        c.damage(bad);
        save(bad);
        EXPECT_EQ(throwsError([&] { dbf::mdx::readTags(path); }), c.headerLevel);
        EXPECT_TRUE(throwsError([&] { dbf::mdx::readAll(path); }));
    }
}

TEST_F(MdxDamaged, RandomDamageNeverCrashes) {
    // The fixed seed makes the same 400 damaged files every run, so any failure can be reproduced.
    std::mt19937 random(852);
    for (int round = 0; round < 400; ++round) {
        QByteArray bad = good;
        // Between one and eight bytes are overwritten per round; an overwrite may leave a byte
        // unchanged.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header blocks and tag headers, where the numbers that steer reading live.
            const auto at = qsizetype(random() % 2 ? random() % 2048 : random() % uint32_t(bad.size()));
            bad[at] = char(random());
        }
        save(bad);
        // Both the in-memory reader and the file reader are run. Only dbf::Error is caught, so any
        // other exception or a crash fails the test.
        try {
            dbf::mdx::readTags(bad.constData(), size_t(bad.size()));
            dbf::mdx::readAll(path);
        } catch (const dbf::Error&) {
        }
    }
}
