/*
 * Checks the bytes the engine writes for a table header, its field descriptors and a record
 * against offsets counted by hand. It also covers the rule that maps version byte, language driver
 * and index flag to a table level, clearing the index flag, and header-only files. lapFields
 * supplies the 32-field schema that every hand-counted offset relies on, so changing its order or
 * widths moves them all.
 */
#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using dbf::FieldDef;
using dbf::FieldType;

namespace {

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

// The sheet header table's field list, in order.
std::vector<FieldDef> lapFields() {
    // The widths add up to 171; one deletion-flag byte makes the 172-byte record. Within a record,
    // each field starts one byte past the sum of the widths before it.
    return {C("IDOSZAK", 7),  C("INTKOD", 4),  C("FINKOD", 9),    C("SORSZ", 5),    C("RESZ", 1),    C("TAJ", 9),
            C("KOZIGKOD", 7), C("TPOTL", 1),   C("BNOKI", 5),     C("BNOROV", 5),   D("ELB"),        N("APNAP", 3),
            C("BNOFO", 5),    C("BNOMELL", 5), C("BNOELL", 5),    C("ORVOSKOD", 6), C("ORVTIP", 1),  N("ELSZVIZ", 3),
            N("ELSZAM", 3),   D("LEZDAT"),     C("TEVKODOK", 34), C("APTAJ1", 9),   C("APTAJ2", 9),  C("AZTIP", 1),
            C("TERKAT", 2),   C("ALLAMP", 3),  N("SZVIZ", 2),     C("TELE", 1),     C("JELOLES", 1), C("ELKULDVE", 7),
            C("ALLAPOT", 1),  C("MODTIPUS", 1)};
}

TEST(Header, CreatedTableHasDbaseIvHeaderBytes) {
    testsupport::TempDir dir;
    const QString path = dir.file("Lap.dbf");
    {
        auto t = dbf::Table::create(path, lapFields());
        EXPECT_EQ(t->level(), 4);
    }
    const QByteArray b = testsupport::readFile(path);
    // 32 fields: 32 + 32 * 32 + 1 header bytes; record: deletion flag + widths = 172 (counted by hand).
    ASSERT_EQ(b.size(), 1057 + 1);
    EXPECT_EQ(uchar(b[0]), 0x03);
    // Bytes 4-5 hold the low half of the record count, 8-9 the header length and 10-11 the record
    // length, all little-endian.
    EXPECT_EQ(uchar(b[4]) | uchar(b[5]) << 8, 0);
    EXPECT_EQ(uchar(b[8]) | uchar(b[9]) << 8, 1057);
    EXPECT_EQ(uchar(b[10]) | uchar(b[11]) << 8, 172);
    EXPECT_EQ(uchar(b[28]), 0);    // no tags yet
    EXPECT_EQ(uchar(b[29]), 0x22); // dBase HUN cp852
    // Each descriptor is 32 bytes from offset 32: an 11-byte zero-padded name, the type letter at
    // +11 and the width at +16.
    EXPECT_EQ(b.mid(32, 11), QByteArray("IDOSZAK\0\0\0\0", 11));
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(uchar(b[32 + 16]), 7);
    // TEVKODOK is field 21 (index 20): C(34); ALAPDIJ-style decimals checked on APNAP N(3,0).
    EXPECT_EQ(b.mid(32 + 32 * 20, 8), QByteArray("TEVKODOK"));
    EXPECT_EQ(uchar(b[32 + 32 * 20 + 16]), 34);
    EXPECT_EQ(b[32 + 32 * 11 + 11], 'N');
    EXPECT_EQ(b[32 + 32 * 10 + 11], 'D');
    EXPECT_EQ(uchar(b[32 + 32 * 10 + 16]), 8);
    EXPECT_EQ(uchar(b[1056]), 0x0D);
    EXPECT_EQ(uchar(b[1057]), 0x1A);
}

TEST(Header, RecordBytesLandAtHandComputedOffsets) {
    testsupport::TempDir dir;
    const QString path = dir.file("Lap.dbf");
    {
        auto t = dbf::Table::create(path, lapFields());
        t->append();
        // Names are given in mixed case, so setValue finds the field regardless of case.
        t->setValue(u"idoszak", QStringLiteral("2024.02"));
        t->setValue(u"Sorsz", QStringLiteral("00042"));
        t->setValue(u"ELB", QDate(2024, 2, 29));
        t->setValue(u"apnap", 12);
        t->setValue(u"TEVKODOK", QStringLiteral("0102"));
        t->setValue(u"MODTIPUS", QStringLiteral("K"));
        t->post();
    }
    const QByteArray b = testsupport::readFile(path);
    const int row = 1057;
    ASSERT_EQ(b.size(), 1057 + 172 + 1);
    // A blank first byte marks a live row. ELB starts at 54 because the fields before it take 53
    // bytes after the flag.
    EXPECT_EQ(b[row], ' ');
    EXPECT_EQ(b.mid(row + 1, 7), QByteArray("2024.02"));
    EXPECT_EQ(b.mid(row + 21, 5), QByteArray("00042"));
    EXPECT_EQ(b.mid(row + 54, 8), QByteArray("20240229"));
    // APNAP is N(3,0), so 12 is right-aligned with a leading blank.
    EXPECT_EQ(b.mid(row + 62, 3), QByteArray(" 12"));
    EXPECT_EQ(b.mid(row + 101, 34), QByteArray("0102").leftJustified(34, ' '));
    EXPECT_EQ(b[row + 171], 'K');
    EXPECT_EQ(uchar(b[4]), 1);
    EXPECT_EQ(uchar(b[b.size() - 1]), 0x1A);
}

TEST(Header, TableLevelRule) {
    struct Case {
        unsigned char version, driver;
        bool mdx;
        int level;
    } cases[] = {{0x03, 0x22, false, 4}, {0x03, 0x00, true, 4},  {0x03, 0x00, false, 3}, {0x83, 0x00, false, 3},
                 {0x8B, 0x64, false, 4}, {0x04, 0x00, false, 7}, {0x8C, 0x22, true, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(dbf::tableLevel(c.version, c.driver, c.mdx), c.level) << int(c.version);
}

TEST(Header, ClearIndexFlagZeroesOnlyByte28) {
    testsupport::TempDir dir;
    const QString path = dir.file("t.dbf");
    testsupport::RawDbf raw;
    raw.languageDriver = 0x22;
    raw.productionIndex = true;
    raw.fields = {{"A", 'C', 3}};
    raw.rows = {"abc"};
    testsupport::writeFile(path, raw.bytes());
    EXPECT_EQ(dbf::tableLevel(path), 4);
    // The durable layer's write counter shows whether clearIndexFlag wrote anything.
    const long long before = dbf::durable::faults::writes();
    dbf::clearIndexFlag(path);
    EXPECT_EQ(dbf::durable::faults::writes(), before + 1); // counted like every other write
    QByteArray expected = raw.bytes();
    expected[28] = 0; // the language driver in byte 29 stays
    EXPECT_EQ(testsupport::readFile(path), expected);
    dbf::clearIndexFlag(path);
    EXPECT_EQ(dbf::durable::faults::writes(), before + 1); // already clear: nothing written
    EXPECT_THROW(dbf::clearIndexFlag(dir.file("missing.dbf")), dbf::Error);
}

TEST(Header, HeaderOnlyFileWithGivenVersionAndDriver) {
    testsupport::TempDir dir;
    const QString path = dir.file("Szka.dbf");
    dbf::writeHeaderOnly(path, {C("IDOSZAK", 7), N("VIZ", 2)}, 0x03, 0x64);
    const QByteArray b = testsupport::readFile(path);
    // A 32-byte header, two 32-byte descriptors, the terminator and the end-of-file byte, with no
    // records.
    ASSERT_EQ(b.size(), 32 + 64 + 1 + 1);
    EXPECT_EQ(uchar(b[29]), 0x64);
    EXPECT_EQ(uchar(b[10]), 1 + 7 + 2);
    auto t = dbf::Table::open(path);
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_EQ(t->schema().count(), 2);
}

} // namespace
