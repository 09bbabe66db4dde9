#include "dbf/error.h"
#include "dbf/journal.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "support/bytes.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using dbf::Table;
using dbf::Transaction;
using dbf::fields::C;
using dbf::fields::N;

namespace {

std::vector<QString> walk(Table& t) {
    std::vector<QString> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.text(u"NEV"));
    return out;
}

class TransactionTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<Table> a, b;
    void SetUp() override {
        a = Table::create(dir.file("A.dbf"), {C("NEV", 10), N("DB", 3)});
        b = Table::create(dir.file("B.dbf"), {C("NEV", 10)});
        for (const char* n : {"Kovács", "Ábel", "Zente"}) {
            a->insertRecord({QString::fromUtf8(n), 1});
            b->insertRecord({QString::fromUtf8(n)});
        }
        a->addTag(QStringLiteral("NEV"), QStringLiteral("NEV"));
        a->setActiveTag(QStringLiteral("NEV"));
    }
    QString journal() const { return dir.file(QString::fromLatin1(dbf::journal::kFileName)); }
};

TEST_F(TransactionTest, RollbackPutsBackRowsFilesAndTags) {
    const QByteArray fileA = testsupport::readFile(a->path());
    const QByteArray fileB = testsupport::readFile(b->path());
    {
        Transaction tx({a.get(), b.get()});
        a->first();
        a->setValue(u"NEV", QStringLiteral("Aaron"));
        a->post();
        a->deleteRecord(3);
        a->insertRecord({QStringLiteral("Béla"), 2});
        b->beginWrites();
        b->updateRecord(2, {{0, QStringLiteral("Xavér")}});
        b->endWrites();
        b->insertRecords({{QStringLiteral("Y")}, {QStringLiteral("Z")}});
        EXPECT_TRUE(QFileInfo::exists(journal()));
        EXPECT_EQ(walk(*a),
                  (std::vector<QString>{QStringLiteral("Aaron"), QStringLiteral("Béla"), QStringLiteral("Kovács")}));
    } // no commit
    EXPECT_FALSE(QFileInfo::exists(journal()));
    EXPECT_EQ(testsupport::readFile(a->path()), fileA);
    EXPECT_EQ(testsupport::readFile(b->path()), fileB);
    EXPECT_EQ(a->recordCount(), 3u);
    EXPECT_EQ(a->liveCount(), 3u);
    EXPECT_EQ(walk(*a),
              (std::vector<QString>{QStringLiteral("Ábel"), QStringLiteral("Kovács"), QStringLiteral("Zente")}));
    EXPECT_EQ(b->record(2).text(0), QStringLiteral("Ábel"));
    // The tables go on taking writes, and a committed transaction keeps them.
    Transaction tx({a.get(), b.get()});
    a->insertRecord({QStringLiteral("Aaron"), 3});
    b->deleteRecord(1);
    tx.commit();
    EXPECT_FALSE(QFileInfo::exists(journal()));
    a.reset();
    b.reset();
    auto again = Table::open(dir.file("A.dbf"));
    again->setActiveTag(QStringLiteral("NEV"));
    EXPECT_EQ(walk(*again).front(), QStringLiteral("Aaron"));
    EXPECT_TRUE(Table::open(dir.file("B.dbf"))->record(1).deleted());
}

TEST_F(TransactionTest, RefusesWhatItCannotUndo) {
    testsupport::TempDir other;
    auto elsewhere = Table::create(other.file("C.dbf"), {C("NEV", 10)});
    EXPECT_THROW(Transaction({a.get(), elsewhere.get()}), dbf::Error);
    Transaction tx({a.get(), b.get()});
    EXPECT_THROW(Transaction({a.get()}), dbf::Error); // already in one
    a->deleteRecord(1);
    b->deleteRecord(1);
    // A table without tags is packed by writing it whole beside the old file, which no journal undoes.
    EXPECT_FALSE(b->packsInPlace());
    EXPECT_THROW(b->pack(), dbf::Error);
    EXPECT_THROW(a->empty(), dbf::Error);
    // A pack that moves rows in place is journaled like any write.
    EXPECT_TRUE(a->packsInPlace());
    EXPECT_NO_THROW(a->pack());
    tx.commit();
    EXPECT_EQ(a->recordCount(), 2u);
    EXPECT_NO_THROW(b->pack());
    EXPECT_EQ(b->recordCount(), 2u);
    // A journal left by a process that died must be recovered before anything else is written.
    testsupport::writeFile(journal(), "x");
    EXPECT_THROW(Transaction({b.get()}), dbf::Error);
}

// The journal written by hand: a complete record, one torn by a crash, and one naming a table that is gone.
TEST(Recovery, AppliesWholeRecordsSkipsTornOnesAndMissingTables) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("T.dbf"), "0123456789NEWROWS");
    std::string data;
    dbf::journal::appendIdentity(data, QStringLiteral("T.dbf"), 10, {{0, "01ab456789"}});
    dbf::journal::appendSize(data, QStringLiteral("T.dbf"), 10);
    dbf::journal::appendRange(data, QStringLiteral("T.dbf"), 2, "ab");
    dbf::journal::appendRange(data, QStringLiteral("Gone.dbf"), 0, "zz");
    dbf::journal::appendRange(data, QStringLiteral("../T.dbf"), 0, "zz");
    std::string torn;
    dbf::journal::appendRange(torn, QStringLiteral("T.dbf"), 5, "XY");
    data += torn.substr(0, torn.size() - 3);
    const QString journal = dir.file(QString::fromLatin1(dbf::journal::kFileName));
    testsupport::writeFile(journal, QByteArray::fromStdString(data));
    dbf::recoverJournal(dir.path());
    EXPECT_EQ(testsupport::readFile(dir.file("T.dbf")), QByteArray("01ab456789"));
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Gone.dbf")));
    EXPECT_NO_THROW(dbf::recoverJournal(dir.path())); // nothing left to do
}

// A pack in place cuts the table shorter than its old length, having journaled every byte it cut off: the
// journal puts them back. Were a byte between the file's end and the old length missing, it would not fit.
TEST(Recovery, PutsBackATableCutShorterOnlyWhenTheJournalHoldsEveryByteCutOff) {
    const struct {
        const char* what;
        std::vector<std::pair<uint64_t, std::string>> ranges;
        QByteArray after;
    } cases[] = {
        {"every byte held", {{8, "89AB"}, {4, "4567"}}, "0123456789AB"},
        {"a gap", {{4, "45"}, {8, "89AB"}}, "0123XY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("T.dbf"), "0123XY");
        std::string data;
        dbf::journal::appendIdentity(data, QStringLiteral("T.dbf"), 12, {{0, "0123456789AB"}});
        dbf::journal::appendSize(data, QStringLiteral("T.dbf"), 12);
        for (const auto& [offset, bytes] : c.ranges)
            dbf::journal::appendRange(data, QStringLiteral("T.dbf"), offset, bytes);
        const QString journal = dir.file(QString::fromLatin1(dbf::journal::kFileName));
        testsupport::writeFile(journal, QByteArray::fromStdString(data));
        const bool whole = c.after.size() == 12;
        if (whole)
            EXPECT_NO_THROW(dbf::recoverJournal(dir.path()));
        else
            EXPECT_THROW(dbf::recoverJournal(dir.path()), dbf::Error);
        EXPECT_EQ(testsupport::readFile(dir.file("T.dbf")), c.after);
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(QFileInfo::exists(journal + QStringLiteral(".1")), !whole); // kept aside
    }
}

// A journal left by a crash is read by the next start, perhaps of a newer program: the record layout and
// its checksum (CRC-32 as zlib computes it) stay as they are. The checksum here is zlib.crc32 of the
// payload; 771 bytes run through both the eight-byte steps and the tail.
TEST(JournalRecords, KeepTheirLayoutAndChecksum) {
    std::string bytes;
    for (int i = 0; i < 3; ++i) {
        for (int b = 0; b < 256; ++b)
            bytes.push_back(char(b));
    }
    bytes += "xyz";
    std::string out;
    dbf::journal::appendRange(out, QStringLiteral("Lap.dbf"), 1234, bytes);
    ASSERT_EQ(out.size(), 805u);
    const auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(out[at + size_t(i)])) << (8 * i);
        return v;
    };
    EXPECT_EQ(le32(0), 0x314A4C56u);
    EXPECT_EQ(le32(4), 793u);
    EXPECT_EQ(le32(801), 0x6cdce311u);
    const auto entries = dbf::journal::decode(out);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].table, QStringLiteral("Lap.dbf"));
    EXPECT_EQ(entries[0].offset, 1234u);
    EXPECT_EQ(entries[0].bytes, bytes);
    // One changed byte anywhere in the payload and the record is torn.
    for (const size_t at : {size_t(8), size_t(400), size_t(800)}) {
        std::string damaged = out;
        damaged[at] = char(damaged[at] ^ 0x10);
        EXPECT_TRUE(dbf::journal::decode(damaged).empty()) << at;
    }
}

} // namespace
