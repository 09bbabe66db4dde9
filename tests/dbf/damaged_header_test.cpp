/*
 * Feeds the table opener damaged files and checks how it reacts. A header whose lengths, count or
 * terminator disagree with the field descriptors, or a file with a partial row after the last
 * whole one, opens read-only; every write is then refused with an error naming the file, and
 * neither the table nor an index file is touched. A tag on a field the table lacks is refused with
 * a message naming the file, the tag and the expression. A file larger than physical memory raises
 * OutOfMemory. A journal whose records do not fit its table is set aside under a new name without
 * writing anything.
 */
#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using dbf::Table;

namespace {

// Byte 4 is the low byte of the header's record count; writing a single byte is enough for the
// small counts used here.
QByteArray withCount(QByteArray bytes, int count) {
    bytes[4] = char(count);
    return bytes;
}

// Bytes 8–9 hold the header length and bytes 10–11 the record length, both little-endian; a value
// of zero or less leaves that field as it was.
QByteArray withLengths(QByteArray bytes, int headerLength, int recordLength) {
    if (headerLength > 0) {
        bytes[8] = char(headerLength & 0xFF);
        bytes[9] = char(headerLength >> 8);
    }
    if (recordLength > 0) {
        bytes[10] = char(recordLength & 0xFF);
        bytes[11] = char(recordLength >> 8);
    }
    return bytes;
}

TEST(DamagedHeader, LengthsThatDisagreeWithTheDescriptorsMakeTheTableReadOnly) {
    testsupport::RawDbf raw;
    raw.fields = {{"NEV", 'C', 8}, {"KOD", 'C', 4}, {"DB", 'N', 3}};
    // Each row is 15 bytes, the field widths 8+4+3; with the deletion flag that makes a record
    // length of 16. The header is 32 bytes plus three 32-byte descriptors plus the terminator,
    // which gives 129.
    raw.rows = {"Kiss    AB01  1", "Nagy    AB02  2"};
    const QByteArray good = raw.bytes(); // header 129, record 16
    testsupport::RawDbf padded = raw;    // Visual FoxPro's backlink area after the terminator
    // Version 0x30 with 263 bytes after the terminator makes a longer header that is still sound,
    // so the table must stay writable.
    padded.version = 0x30;
    padded.headerPadding = 263;
    // Each damaged header is derived from the sound one. 65 lies inside the second descriptor
    // (bytes 64–95) and 128 is just before the terminator. 20 and 12 bracket the true record
    // length of 16, and a count of 3 exceeds the two stored rows. The last case removes byte 128,
    // the terminator, and declares 128.
    const struct {
        const char* what;
        QByteArray bytes;
        bool writable;
    } cases[] = {
        {"sound header", good, true},
        {"padded header", padded.bytes(), true},
        {"header length inside the descriptors", withLengths(good, 65, 0), false},
        {"header length one short of the terminator", withLengths(good, 128, 0), false},
        {"record length above the fields", withLengths(good, 0, 20), false},
        {"record length below the fields", withLengths(good, 0, 12), false},
        {"header length 8 too large", withLengths(good, 129 + 8, 0), false},
        {"header length 37 too large", withLengths(good, 129 + 37, 0), false},
        {"header length past the end of the file", withLengths(good, 65535, 0), false},
        {"count above the rows in the file", withCount(good, 3), false},
        {"a partial row after the last whole one", good.chopped(1) + QByteArray(" Kiss") + '\x1A', false},
        {"no terminator after the descriptors", withLengths(good.left(128) + good.mid(129), 128, 0), false},
    };
    // These are the kinds of write: each must succeed on a writable table and throw on a read-only
    // one.
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> writes = {
        {"post", [](Table& t) { t.appendRow({QStringLiteral("NEW")}); }},
        {"edit",
         [](Table& t) {
             t.first();
             t.setValue(u"NEV", QStringLiteral("NEW"));
             t.post();
         }},
        {"delete", [](Table& t) { t.deleteRecord(1); }},
        {"update",
         [](Table& t) {
             t.updateRecord(1, {{0, QStringLiteral("NEW")}});
         }},
        {"insert", [](Table& t) { t.insertRecords({{QStringLiteral("NEW")}}); }},
        {"pack", [](Table& t) { t.pack(); }},
        {"empty", [](Table& t) { t.empty(); }},
        {"tag", [](Table& t) { t.addTag(QStringLiteral("NEV"), QStringLiteral("NEV")); }},
    };
    testsupport::TempDir dir;
    const QString path = dir.file("Rossz.dbf");
    // Each pair of case and write rewrites the file and removes any index file left by the
    // previous pair, so every pair starts from the same bytes and no index.
    for (const auto& c : cases) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            testsupport::writeFile(path, c.bytes);
            QFile::remove(dir.file("Rossz.mdx"));
            auto t = Table::open(path);
            EXPECT_EQ(t->readOnly(), !c.writable) << t->readOnlyReason().toStdString();
            for (uint32_t r = 1; r <= t->recordCount(); ++r)
                t->record(r).text(0); // whatever it reads, it reads inside its rows
            if (c.writable) {
                EXPECT_NO_THROW(write(*t));
                continue;
            }
            // A read-only table must refuse the write with a dbf::Error whose message contains the
            // file's full path.
            try {
                write(*t);
                ADD_FAILURE() << "write accepted";
            } catch (const dbf::Error& e) {
                EXPECT_TRUE(e.message().contains(path)) << e.what();
            }
            // The table is destroyed before the file is read back, so anything written on close
            // would also show in the comparison.
            t.reset();
            EXPECT_EQ(testsupport::readFile(path), c.bytes);
            // A refused write, the tag write included, must not leave an index file behind.
            EXPECT_FALSE(QFileInfo::exists(dir.file("Rossz.mdx")));
        }
    }
}

// A tag the table's fields cannot carry (a table of another layout) is refused in Hungarian, naming the file,
// the tag and the expression.
TEST(DamagedHeader, TagOnAFieldTheTableLacksNamesTheFile) {
    testsupport::TempDir dir;
    // The table has only ORVOSKOD, so the expression TAJ names an unknown field.
    auto t = Table::create(dir.file("Beteg.dbf"), {{QStringLiteral("ORVOSKOD"), dbf::FieldType::Character, 6, 0}});
    try {
        t->addTag(QStringLiteral("Beteg1"), QStringLiteral("TAJ"));
        ADD_FAILURE() << "tag added";
    } catch (const dbf::Error& e) {
        // The tag name is expected upper-cased in the message and the expression enclosed in
        // typographic quotes.
        for (const QString& part : {dir.file("Beteg.dbf"), QStringLiteral("BETEG1"), QStringLiteral("„TAJ”"),
                                    QStringLiteral("ismeretlen mező")})
            EXPECT_TRUE(e.message().contains(part)) << e.what();
    }
}

// The rows are held in memory: a file larger than the memory is refused with a message naming it, not
// an abort. The file is sparse, so it takes no disk.
TEST(DamagedHeader, TableLargerThanTheMemoryIsRefusedAsOutOfMemory) {
    testsupport::TempDir dir;
    testsupport::RawDbf raw;
    raw.fields = {{"NEV", 'C', 200}};
    // The header declares zero rows; the file is then grown so that its length alone would imply
    // more rows than memory can hold.
    raw.declaredCount = 0;
    const QString path = dir.file("Nagy.dbf");
    testsupport::writeFile(path, raw.bytes());
    // Physical memory is computed as page count times page size; the file is made one GiB larger
    // than that.
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * qint64(::sysconf(_SC_PAGESIZE));
    ASSERT_GT(memory, 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Resizing the fresh file extends it without writing data, which on file systems with
        // sparse files leaves a hole, as the test's comment relies on.
        ASSERT_TRUE(f.resize(memory + (qint64(1) << 30)));
    }
    // Memory, not damage: the file is whole and a restore would not help.
    try {
        Table::open(path);
        ADD_FAILURE() << "opened";
    } catch (const dbf::OutOfMemory& e) {
        // The message must begin with the memory phrase, name the file, and not contain the word
        // that marks a damaged table.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nincs elég memória"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nagy.dbf"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("sérült"))) << e.what();
    }
}

// A journal is put back only when every record fits the table it names: what identified the file's state
// when the transaction began comes out again, its old length is recorded, within the file, and every
// before-image lies within that length. Otherwise nothing is written and it is kept aside.
TEST(DamagedJournal, RecordsThatDoNotFitTheirTableWriteNothing) {
    // The first ten bytes stand for the table as it was and seven more were appended since, so a
    // valid old length would be 10, inside the 17-byte file.
    const QByteArray table("0123456789NEWROWS");
    // Each case breaks one condition. The identity bytes differ from the table's first ten bytes
    // in the second case. The identity gives 12 against a size of 10 in the third. A range starts
    // at 2^34 in the fourth. The range 8 plus 3 bytes ends at 11, over 10, in the fifth. There is
    // no size record in the sixth, and in the last the old length 2^34 exceeds the 17-byte file.
    const struct {
        const char* what;
        std::function<void(std::string&)> records;
    } cases[] = {
        {"nothing says which file it was written for (one well-formed record of an old length 0)",
         [](std::string& d) { dbf::journal::appendSize(d, QStringLiteral("T.dbf"), 0); }},
        {"written for another file (another Data directory's table)",
         [](std::string& d) {
             dbf::journal::appendIdentity(d, QStringLiteral("T.dbf"), 10, {{0, "01ab45678X"}});
             dbf::journal::appendSize(d, QStringLiteral("T.dbf"), 10);
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 2, "ab");
         }},
        {"identity of another length",
         [](std::string& d) {
             dbf::journal::appendIdentity(d, QStringLiteral("T.dbf"), 12, {{0, "01ab456789"}});
             dbf::journal::appendSize(d, QStringLiteral("T.dbf"), 10);
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 2, "ab");
         }},
        {"before-image past the old length",
         [](std::string& d) {
             dbf::journal::appendSize(d, QStringLiteral("T.dbf"), 10);
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 2, "ab");
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), uint64_t(1) << 34, "x");
         }},
        {"before-image running over the old length",
         [](std::string& d) {
             dbf::journal::appendSize(d, QStringLiteral("T.dbf"), 10);
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 8, "abc");
         }},
        {"no old length", [](std::string& d) { dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 2, "ab"); }},
        {"old length past the file",
         [](std::string& d) {
             dbf::journal::appendSize(d, QStringLiteral("T.dbf"), uint64_t(1) << 34);
             dbf::journal::appendRange(d, QStringLiteral("T.dbf"), 2, "ab");
         }},
    };
    // Each case starts in a fresh directory holding the table and a journal made of just that
    // case's records.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("T.dbf"), table);
        std::string data;
        c.records(data);
        const QString journal = dir.file(QString::fromLatin1(dbf::journal::kFileName));
        testsupport::writeFile(journal, QByteArray::fromStdString(data));
        try {
            // Recovery must refuse with ForeignJournal; returning normally means the records were
            // replayed and fails the test.
            dbf::recoverJournal(dir.path());
            ADD_FAILURE() << "replayed";
        } catch (const dbf::ForeignJournal& e) {
            // The message must name the table and the set-aside name, and the exception must list
            // exactly the one table involved.
            EXPECT_TRUE(e.message().contains(QStringLiteral("nem illik a(z) T.dbf táblához"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("velmora.jnl.1 néven félretette"))) << e.what();
            EXPECT_EQ(e.tables(), QStringList{QStringLiteral("T.dbf")});
        }
        // The table is unchanged, the journal is gone from its usual name, and its bytes sit
        // unchanged under the same name with .1 appended.
        EXPECT_EQ(testsupport::readFile(dir.file("T.dbf")), table);
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(testsupport::readFile(journal + QStringLiteral(".1")), QByteArray::fromStdString(data));
        EXPECT_NO_THROW(dbf::recoverJournal(dir.path())); // the next start meets it no more
    }
}

} // namespace
